#pragma once
// The repair log entry of one problem.
#include "scan/NewRegProblem.h"

// Outcome of the verification: the item is gone, still present (or was not
// attempted), or could not be verified after an error.
enum RepairVerification : int { kRepairGone = 0, kRepairStillPresent = 1, kRepairNotVerified = 2 };

void WriteProblemRepairedEntry(const CNewRegProblem& problem, int outcome);
