#include "ui/RiskClass.h"
#include "app/HealthStatus.h"

ProblemRisk RiskOfWeight(float weight)
{
    // Compared in single precision, as the score is summed: 0.9f lies just
    // below 0.9.
    if (weight >= 50.0f)
        return ProblemRisk::High;
    if (weight >= 0.9f)
        return ProblemRisk::Medium;
    return ProblemRisk::Low;
}

ProblemRisk RiskOfCategory(int category)
{
    return RiskOfWeight(HealthWeight(category));
}
