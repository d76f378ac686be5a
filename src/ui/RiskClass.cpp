#include "ui/RiskClass.h"
#include "config/ProblemCategories.h"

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
    static constexpr float kWeights[kProblemCategoryCount] = {100, 1, 1, 0.1f, 1, 0.1f, 100, 0, 1, 0.1f, 5, 1, 100, 1, 100};
    return category >= 0 && category < kProblemCategoryCount ? RiskOfWeight(kWeights[category]) : ProblemRisk::Low;
}
