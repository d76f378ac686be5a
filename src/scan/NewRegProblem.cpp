/*
 * Builds registry problems and their text. The constructor links the resolver back to its problem,
 * and FormatProblemText assembles a report from the parts asked for. The exclusion helpers turn a
 * problem's key path, value name and data into list entries. Messages come from localized texts,
 * chosen by the problem's code when it can be described and by its category otherwise.
 */
#include "scan/NewRegProblem.h"
#include "backup/BackupSet.h"
#include "config/LocalizationKelvane.h"
#include "exclusions/ExclusionLists.h"
#include "base/Text.h"

CNewRegProblem::CNewRegProblem(std::unique_ptr<IResolver> resolver, IScanner* scanner, std::wstring keyPath,
                               std::wstring valueName, std::wstring data, REGPROBLEM_TYPE category,
                               REGPROBLEM_TYPE_NEW code)
    : m_resolver(std::move(resolver)), m_scanner(scanner), m_keyPath(std::move(keyPath)),
      m_valueName(std::move(valueName)), m_data(std::move(data)), m_category(category), m_code(code)
{
    // The resolver may be null. When present, the problem holds it and gives it a pointer back to
    // itself.
    if (m_resolver)
        m_resolver->SetProblem(this);
}

std::wstring FormatProblemLine(const CNewRegProblem& problem)
{
    return L"type: " + std::wstring(CategoryShortName(problem.Category())) + L", path: " + problem.KeyPath() +
           L", value: " + problem.ValueName() + L", data: " + problem.Data();
}

namespace {

// A line break: CR LF only when something is there already.
void LineBreak(std::wstring& text)
{
    if (!text.empty())
        text += L"\r\n";
}

std::wstring Message(const CNewRegProblem& problem)
{
    ProblemCodeParts parts;
    // A code that can be described uses a header text and a details text keyed by its suffix,
    // joined by CR LF. Otherwise the category's text is used, with PROBLEM_TXT left empty.
    if (DescribeProblemCode(problem.Code(), parts)) {
        FormatValues values{{L"STRUCT_TYPE", parts.structureType}, {L"FIELD", parts.field}};
        return GetText(L"SR_ITEM_HEADER_" + parts.keySuffix, values) + L"\r\n" +
               GetText(L"SR_ITEM_DETAILS_" + parts.keySuffix, values);
    }
    FormatValues values{{L"PROBLEM_TXT", L""}};
    switch (problem.Category()) {
    case REGPROBLEM_UNINSTALL:
        values.emplace_back(L"VAL_NAME", problem.Data());
        return GetText(L"SR_DETAILS_UNINSTALL", values);
    case REGPROBLEM_EMPTY_KEY:
        return GetText(L"SR_DETAILS_EMPTYKEYS", values);
    case REGPROBLEM_TYPELIB:
        return GetText(L"SR_DETAILS_CLSIDTYPELIB", values);
    default:
        return GetText(L"SR_DETAILS_COMACTIVE", values);
    }
}

} // namespace

std::wstring FormatProblemText(const CNewRegProblem& problem, unsigned parts)
{
    std::wstring text;
    // The number is zero-padded to six digits, for example 42 becomes "000042".
    if (parts & PTP_NUMBER)
        text += FormatText(L"%06d", problem.Number());
    if (parts & PTP_MESSAGE) {
        // ": " appears only after a number, so a message on its own has no prefix.
        if (!text.empty())
            text += L": ";
        text += Message(problem);
    }
    if (parts & PTP_MESSAGE_ID) {
        LineBreak(text);
        // A nonzero code gives "n-" and eight hex digits; otherwise "l-" and the category in two
        // hex digits, for example category 5 gives "MsgID: l-05".
        text += problem.Code() != 0 ? FormatText(L"MsgID: n-%08X", problem.Code())
                                    : FormatText(L"MsgID: l-%02X", static_cast<unsigned>(problem.Category()));
    }
    // Omitted only when the code is 0xFFFFFFFF and the kind is ERRKIND_NONE. Kinds 1 to 3 pick
    // 'k', 'w' or 'h' and any other kind 'u', so kind 2 with code 5 gives "ErrorCode: w00000005".
    if ((parts & PTP_ERROR_CODE) && (problem.ResultCode() != 0xFFFFFFFF || problem.ResultKind() != ERRKIND_NONE)) {
        static const wchar_t kKindLetters[] = L"ukwh";
        const int kind = problem.ResultKind();
        LineBreak(text);
        text += FormatText(L"ErrorCode: %lc%08X", kind >= 1 && kind <= 3 ? kKindLetters[kind] : L'u',
                           problem.ResultCode());
    }
    if (parts & PTP_LOCATION) {
        LineBreak(text);
        text += L"Key: " + problem.KeyPath();
        // With data, the value line shows the name, or "(Default)" when it is empty; without data,
        // a value line appears only for a nonempty name.
        if (!problem.Data().empty())
            text += L"\r\nValue: " + (problem.ValueName().empty() ? std::wstring(L"(Default)") : problem.ValueName()) +
                    L" = " + problem.Data();
        else if (!problem.ValueName().empty())
            text += L"\r\nValue: " + problem.ValueName();
    }
    return text;
}

std::wstring ExclusionEntryText(const CNewRegProblem& problem)
{
    return ExclusionEntryText(problem.KeyPath(), problem.ValueName(), problem.Data());
}

void AddToIgnoreList(const CNewRegProblem& problem)
{
    AddToIgnoreList(problem.Category(), ExclusionEntryText(problem));
}

void AddToFailedList(const CNewRegProblem& problem)
{
    std::wstring text = ExclusionEntryText(problem);
    const int category = problem.Category();
    // The removal is queued only for categories inside the table, but the entry is added to the
    // failed list for any category.
    if (category < kProblemCategoryCount)
        QueueFailedListRemoval(FailedListKeyPath(category), std::to_wstring(FailedEntryHash(text)));
    AddToFailedList(category, std::move(text));
}
