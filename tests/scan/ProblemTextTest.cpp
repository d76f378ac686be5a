/*
 * Tests how problem text is built from a CNewRegProblem. FormatProblemText picks localized header
 * and details keys from the problem's structured code, falls back to a per-category text for codes
 * that no table covers, and joins the parts chosen by PTP_ flags with CRLF. Make builds problems
 * under one fixed HKLM key, and Text looks up the same localized strings, so expected values
 * follow the string files. FormatProblemLine gives the one-line form.
 */
#include "scan/NewRegProblem.h"
#include "config/LocalizationKelvane.h"
#include "scan/ScanCategoryTable.h"
#include <gtest/gtest.h>

namespace {

// Both leading pointers are null, so only the path, value, data, category and code shape the text.
CNewRegProblem Make(REGPROBLEM_TYPE category, REGPROBLEM_TYPE_NEW code, std::wstring value = L"",
                    std::wstring data = L"")
{
    return CNewRegProblem(nullptr, nullptr, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\X", std::move(value),
                          std::move(data), category, code);
}

std::wstring Text(const wchar_t* id, const FormatValues& values)
{
    return GetText(id, values);
}

} // namespace

TEST(ProblemText, StructuredCodesChooseTheirKeysAndParameters)
{
    // Each row pairs a structured code with the header and details keys and the STRUCT_TYPE and
    // FIELD values the formatter should fill in. One row takes its structure name from the scan
    // category table instead of a literal.
    struct Case {
        REGPROBLEM_TYPE_NEW code;
        const wchar_t* header;
        const wchar_t* details;
        std::wstring structType;
        std::wstring field;
    } cases[] = {
        {0x05000200 + 0x10, L"SR_ITEM_HEADER_REF_NOT_FOUND_F", L"SR_ITEM_DETAILS_REF_NOT_FOUND_F", L"CLSID",
         L"Inproc Server32"},
        {0x01000000 + 0x020200 + 0x30, L"SR_ITEM_HEADER_IS_INVALID_F", L"SR_ITEM_DETAILS_IS_INVALID_F",
         L"ShellEx Key", L"PropertySheetHandlers"},
        {0x83000100 + 0x10, L"SR_ITEM_HEADER_REF_NOT_FOUND_F", L"SR_ITEM_DETAILS_REF_NOT_FOUND_F",
         ScanCategoryTable()[2].DisplayName, L"Font"},
        {0x04000000 + 0x00, L"SR_ITEM_HEADER_EMPTY", L"SR_ITEM_DETAILS_EMPTY", L"Interface", L""},
        {0x03000000 + 0x20 + ProblemCode::KindKey, L"SR_ITEM_HEADER_REF_INVALID", L"SR_ITEM_DETAILS_REF_INVALID",
         L"TypeLib", L""},
    };
    for (const Case& c : cases) {
        FormatValues values{{L"STRUCT_TYPE", c.structType}, {L"FIELD", c.field}};
        // A message is the header, then CRLF, then the details, both filled from the same values.
        std::wstring expected = Text(c.header, values) + L"\r\n" + Text(c.details, values);
        EXPECT_EQ(FormatProblemText(Make(REGPROBLEM_COM, c.code), PTP_MESSAGE), expected) << std::hex << c.code;
        // A bar left in the expected text marks a key the English strings lack, so each case also
        // checks that none remain.
        EXPECT_EQ(expected.find(L'|'), std::wstring::npos) << "the English file lacks a key";
    }
}

TEST(ProblemText, CodesOutsideTheTablesFallBackToTheCategoryText)
{
    // The fallback texts are expected to receive an empty PROBLEM_TXT.
    FormatValues empty{{L"PROBLEM_TXT", L""}};
    const std::wstring comActive = Text(L"SR_DETAILS_COMACTIVE", empty);
    EXPECT_EQ(FormatProblemText(Make(REGPROBLEM_COM, 0x05001000 + 0x100), PTP_MESSAGE), comActive); // field 0x11
    EXPECT_EQ(FormatProblemText(Make(REGPROBLEM_COM, 0x05000200 + 0x40), PTP_MESSAGE), comActive);  // status 0x40
    EXPECT_EQ(FormatProblemText(Make(REGPROBLEM_COM, 0x06000000), PTP_MESSAGE), comActive);          // structure
    // Categories other than COM fall back to their own details key.
    EXPECT_EQ(FormatProblemText(Make(REGPROBLEM_EMPTY_KEY, 0), PTP_MESSAGE), Text(L"SR_DETAILS_EMPTYKEYS", empty));
    EXPECT_EQ(FormatProblemText(Make(REGPROBLEM_TYPELIB, 0), PTP_MESSAGE), Text(L"SR_DETAILS_CLSIDTYPELIB", empty));
    // The uninstall text also receives the value's data as VAL_NAME.
    FormatValues uninstall{{L"PROBLEM_TXT", L""}, {L"VAL_NAME", L"C:\\gone\\uninst.exe"}};
    EXPECT_EQ(FormatProblemText(Make(REGPROBLEM_UNINSTALL, 0, L"UninstallString", L"C:\\gone\\uninst.exe"),
                                PTP_MESSAGE),
              Text(L"SR_DETAILS_UNINSTALL", uninstall));
    // Data holding bars is shown as it is, never expanded.
    std::wstring withBars = FormatProblemText(Make(REGPROBLEM_UNINSTALL, 0, L"", L"a|PROGRAM|b"), PTP_MESSAGE);
    EXPECT_NE(withBars.find(L"a|PROGRAM|b"), std::wstring::npos);
}

TEST(ProblemText, PartsAreJoinedInTheirOrder)
{
    CNewRegProblem problem = Make(REGPROBLEM_FONT, 0, L"", L"C:\\gone.ttf");
    // The number prints zero-padded to six digits, so 7 becomes 000007.
    problem.SetNumber(7);
    EXPECT_EQ(FormatProblemText(problem, PTP_NUMBER), L"000007");
    // A zero code gives a category-based ID (l-02 for this font problem), and an empty value name
    // prints as "(Default) = data".
    EXPECT_EQ(FormatProblemText(problem, PTP_MESSAGE_ID | PTP_LOCATION),
              L"MsgID: l-02\r\nKey: HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\X\r\nValue: (Default) = C:\\gone.ttf");
    // No error stored: no "ErrorCode" line even when asked for.
    EXPECT_EQ(FormatProblemText(problem, PTP_ERROR_CODE), L"");
    // The result kind picks the prefix, k for NTSTATUS and w for Win32, followed by eight hex
    // digits.
    problem.SetResult({0xC0000022, ERRKIND_NTSTATUS});
    EXPECT_EQ(FormatProblemText(problem, PTP_NUMBER | PTP_ERROR_CODE), L"000007\r\nErrorCode: kC0000022");
    problem.SetResult({5, ERRKIND_WIN32});
    EXPECT_EQ(FormatProblemText(problem, PTP_ERROR_CODE), L"ErrorCode: w00000005");

    // A key-kind code prints in hex after n-: 0x89000100 + 0x10 + KindKey shows as 89000111. With
    // no value name there is no Value line.
    CNewRegProblem keyOnly = Make(REGPROBLEM_EMPTY_KEY, 0x89000100 + 0x10 + ProblemCode::KindKey);
    EXPECT_EQ(FormatProblemText(keyOnly, PTP_MESSAGE_ID | PTP_LOCATION),
              L"MsgID: n-89000111\r\nKey: HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\X");
    CNewRegProblem valueOnly = Make(REGPROBLEM_EMPTY_KEY, 0, L"Name");
    EXPECT_EQ(FormatProblemText(valueOnly, PTP_LOCATION), L"Key: HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\X\r\nValue: Name");
    // An rfind starting at 0 can match only at position 0, so this checks that the message does
    // not begin with ": ".
    EXPECT_EQ(FormatProblemText(valueOnly, PTP_MESSAGE).rfind(L": ", 0), std::wstring::npos);
    // Empty data leaves nothing after "data: " in the line form.
    EXPECT_EQ(FormatProblemLine(valueOnly),
              L"type: Empty Keys, path: HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\X, value: Name, data: ");
}
