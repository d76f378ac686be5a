#pragma once
// What repair does for one problem. Owned by its problem.
#include "base/ResultPair.h"
#include <string>

class BackupSet;
class CNewRegProblem;

class IResolver {
public:
    virtual ~IResolver() = default;
    // Removes the item through the backup set of the repair.
    virtual ResultPair Resolve(BackupSet& backup) = 0;
    // True when the item no longer exists.
    virtual bool Verify() = 0;
    virtual std::wstring Describe() const = 0;

    void SetProblem(CNewRegProblem* problem) noexcept { m_problem = problem; }
    CNewRegProblem* Problem() const noexcept { return m_problem; }

private:
    CNewRegProblem* m_problem = nullptr;
};
