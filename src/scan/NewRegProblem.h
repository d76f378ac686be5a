#pragma once
// One reported problem: where it is, what is wrong, what repair will do.
#include "scan/ProblemEvidence.h"
#include "scan/RegProblemType.h"
#include "scan/Resolver.h"
#include "base/ResultPair.h"
#include <memory>
#include <string>

class IScanner;

class CNewRegProblem {
public:
    enum Flags : uint32_t {
        ProblemSelected = 0x100,
        ProblemAttempted = 0x400,
        ProblemResolvedOk = 0x800,
        ProblemFixed = 0x1000,
    };

    CNewRegProblem(std::unique_ptr<IResolver> resolver, IScanner* scanner, std::wstring keyPath,
                   std::wstring valueName, std::wstring data, REGPROBLEM_TYPE category, REGPROBLEM_TYPE_NEW code);
    CNewRegProblem(const CNewRegProblem&) = delete;
    CNewRegProblem& operator=(const CNewRegProblem&) = delete;

    IResolver* Resolver() const noexcept { return m_resolver.get(); }
    IScanner* Scanner() const noexcept { return m_scanner; }
    void SetScanner(IScanner* scanner) noexcept { m_scanner = scanner; }
    const std::wstring& KeyPath() const noexcept { return m_keyPath; }
    const std::wstring& ValueName() const noexcept { return m_valueName; }
    const std::wstring& Data() const noexcept { return m_data; }
    REGPROBLEM_TYPE Category() const noexcept { return m_category; }
    REGPROBLEM_TYPE_NEW Code() const noexcept { return m_code; }

    uint32_t Flags() const noexcept { return m_flags; }
    bool Has(uint32_t flag) const noexcept { return (m_flags & flag) != 0; }
    void Set(uint32_t flag) noexcept { m_flags |= flag; }
    void Clear(uint32_t flag) noexcept { m_flags &= ~flag; }

    uint32_t ResultCode() const noexcept { return m_result.code; }
    int ResultKind() const noexcept { return m_result.kind; }
    const ResultPair& Result() const noexcept { return m_result; }
    void SetResult(const ResultPair& result) noexcept { m_result = result; }

    int Number() const noexcept { return m_number; }
    void SetNumber(int number) noexcept { m_number = number; }

    // Why it was reported; null when the scanner gave none.
    const CProblemEvidence* Evidence() const noexcept { return m_evidence.get(); }
    void SetEvidence(ProblemEvidencePtr evidence) noexcept { m_evidence = std::move(evidence); }

private:
    std::unique_ptr<IResolver> m_resolver;
    IScanner* m_scanner;
    std::wstring m_keyPath;
    std::wstring m_valueName;
    std::wstring m_data;
    REGPROBLEM_TYPE m_category;
    uint32_t m_flags = 0;
    ResultPair m_result{0xFFFFFFFF, ERRKIND_NONE};
    REGPROBLEM_TYPE_NEW m_code;
    int m_number = 0;
    ProblemEvidencePtr m_evidence;
};

// Parts of a problem text.
enum ProblemTextPart : unsigned {
    PTP_NUMBER = 1,
    PTP_MESSAGE = 2,
    PTP_LOCATION = 4,
    PTP_MESSAGE_ID = 8,
    PTP_ERROR_CODE = 0x10,
};
std::wstring FormatProblemText(const CNewRegProblem& problem, unsigned parts);
// "type: %s, path: %s, value: %s, data: %s"
std::wstring FormatProblemLine(const CNewRegProblem& problem);

// What the exclusion lists record of a problem: "%s\%s|%s" with its key
// path, value name and data, in its category.
std::wstring ExclusionEntryText(const CNewRegProblem& problem);
void AddToIgnoreList(const CNewRegProblem& problem);
// Appends the problem to the failed-repairs list and queues, in the current
// backup, the removal of its registry value for when that backup is restored.
void AddToFailedList(const CNewRegProblem& problem);
