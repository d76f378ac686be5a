/*
 * Writes one problem's entry to the repair log. The status is chosen from whether the repair was
 * attempted, its result and the verification outcome. The problem text, the resolver's description
 * and an optional note follow it.
 */
#include "scan/RepairLog.h"
#include "logs/ScanLog.h"

namespace {

const wchar_t kAlreadyRepairedNote[] =
    L"\tIt appears that this problem was already repaired. This can happen when registry virtualization causes the "
    L"same error to appear in more than one location.";
const wchar_t kStillPresentNote[] = L"\tAn unknown error has occurred. This problem will not be reported again.";
const wchar_t kNotVerifiedNote[] =
    L"\tAn error occurred while attempting to repair this problem. This problem will not be reported again.";

} // namespace

void WriteProblemRepairedEntry(const CNewRegProblem& problem, int outcome)
{
    // With no log open, nothing is computed or written.
    if (!IsLogOpen())
        return;
    const ResultPair& result = problem.Result();
    const bool error = IsErrorResult(result);
    std::wstring status;
    std::wstring note;
    // The order matters here. An unattempted repair counts as skipped whatever its result, and a
    // not-found error means the item was already gone, so it is not reported as a failure.
    if (!problem.Has(CNewRegProblem::ProblemAttempted)) {
        status = L": Skipped Repairing ";
    } else if (error && IsNotFoundResult(result)) {
        status = L": Already repaired ";
        note = kAlreadyRepairedNote;
    } else if (error) {
        status = L": Unable to Repair ";
        // A failed result without an error kind is reported with the text of the generic kEFail
        // HRESULT.
        const bool plainFailure = result.kind == ERRKIND_NONE;
        note = L"\t" + SystemErrorText(plainFailure ? kEFail : result.code,
                                       plainFailure ? ERRKIND_HRESULT : static_cast<ERRKIND>(result.kind));
    } else if (outcome == kRepairGone) {
        status = L": Succesfully Repaired ";
    } else {
        status = L": Unable to Repair ";
        note = outcome == kRepairStillPresent ? kStillPresentNote : kNotVerifiedNote;
    }
    WriteLogLine(FormatProblemText(problem, PTP_NUMBER), false);
    WriteLogLine(status, false);
    const std::wstring describe = problem.Resolver() ? problem.Resolver()->Describe() : std::wstring();
    WriteLogLine(describe + L"\r\n" +
                 FormatProblemText(problem, PTP_MESSAGE | PTP_LOCATION | PTP_MESSAGE_ID | PTP_ERROR_CODE));
    if (!note.empty())
        WriteLogLine(note);
    WriteLogLine(L"");
}
