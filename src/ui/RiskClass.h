#pragma once
// The risk class of a problem, by the weight its category has in the health
// score: a problem that weighs as much as a startup item is high risk, one
// that weighs like an uninstall entry medium, the rest low.
enum class ProblemRisk { High = 0, Medium = 1, Low = 2 };

ProblemRisk RiskOfWeight(float weight);
ProblemRisk RiskOfCategory(int category);
