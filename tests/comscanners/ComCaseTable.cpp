/*
 * Resolves table cases into registry plantings and expected problems, then runs them. RunComTable
 * runs every case once per root with one validator set and one pair of files. RunComCase builds a
 * CaseContext, whose Expand turns tokens in paths, values and data into the case's names. It then
 * plants the entries, validates the registration at RegistrationPath and compares the result with
 * Expected. Plant and Expected both put relative paths under RegistrationPath, so planted keys and
 * expected problems meet on the same path.
 */
#include "ComCaseTable.h"
#include "base/Text.h"

CaseContext::CaseContext(Structure structure, HKEY root, int index, const ComFiles& files)
    : m_structure(structure), m_root(root), m_index(index), m_files(files)
{
}

std::wstring CaseContext::Expand(const std::wstring& text) const
{
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        // A token is the text between a { and the next }. An unknown token such as {X1}, or a {
        // with no }, is copied as plain text one character at a time.
        size_t close = text[i] == L'{' ? text.find(L'}', i) : std::wstring::npos;
        std::wstring token = close == std::wstring::npos ? L"" : text.substr(i + 1, close - i - 1);
        if (token == L"S") {
            // For index 104, {S} is TestGuid(1040), or KvTest.P104 for a ProgId. {G2} is
            // TestGuid(1042), and {P1} is KvTest.P104_1.
            out += m_structure == Structure::ProgId ? FormatText(L"KvTest.P%d", m_index) : TestGuid(m_index * 10);
        } else if (token == L"E") {
            out += m_files.existing;
        } else if (token == L"M") {
            out += m_files.missing;
        } else if (token.size() == 2 && token[0] == L'G' && iswdigit(token[1])) {
            out += TestGuid(m_index * 10 + (token[1] - L'0'));
        } else if (token.size() == 2 && token[0] == L'P' && iswdigit(token[1])) {
            out += FormatText(L"KvTest.P%d_%lc", m_index, token[1]);
        } else {
            out += text[i++];
            continue;
        }
        // After a recognised token, scanning resumes just past its closing brace.
        i = close + 1;
    }
    return out;
}

std::wstring CaseContext::RegistrationPath() const
{
    switch (m_structure) {
    case Structure::Clsid:
        return Expand(L"CLSID\\{S}");
    case Structure::Interface:
        return Expand(L"Interface\\{S}");
    case Structure::TypeLib:
        return Expand(L"TypeLib\\{S}");
    default:
        return Expand(L"{S}");
    }
}

int CaseContext::Category() const
{
    switch (m_structure) {
    case Structure::Clsid:
        return REGPROBLEM_INVALID_CLASS_KEY;
    case Structure::ProgId:
        return REGPROBLEM_FILE_ASSOC;
    default:
        return REGPROBLEM_TYPELIB;
    }
}

void CaseContext::Plant(PlantedClasses& planted, const std::vector<PlantEntry>& entries) const
{
    for (const PlantEntry& e : entries) {
        std::wstring path = Expand(e.path);
        if (!path.empty() && path[0] == L'~')
            path.erase(0, 1);
        else
            path = RegistrationPath() + (path.empty() ? L"" : L"\\" + path);
        // A null name plants only the key. A type other than REG_SZ or REG_EXPAND_SZ plants four
        // fixed bytes, and the entry's value is ignored.
        if (!e.name) {
            planted.Key(m_root, path);
        } else if (e.type == REG_SZ || e.type == REG_EXPAND_SZ) {
            planted.Str(m_root, path, e.name, Expand(e.value), e.type);
        } else {
            const BYTE data[] = {1, 2, 3, 4};
            planted.Raw(m_root, path, e.name, e.type, data, sizeof data);
        }
    }
}

std::vector<ReportedProblem> CaseContext::Expected(const std::vector<ExpectedProblem>& problems) const
{
    std::vector<ReportedProblem> out;
    for (const ExpectedProblem& p : problems) {
        std::wstring sub = Expand(p.subPath);
        // Each problem names its key below the root's classes, and its category follows the
        // structure: Clsid, ProgId, or anything else.
        out.push_back({ClassesPath(m_root, RegistrationPath() + (sub.empty() ? L"" : L"\\" + sub)), Expand(p.value),
                       Expand(p.data), Category(), p.code});
    }
    return out;
}

void RunComCase(CRegStructValidators& validators, Structure structure, HKEY root, int index, const ComCase& c,
                const ComFiles& files)
{
    // The trace names the case and the root, since each case runs under both.
    SCOPED_TRACE(std::string(c.title) + (root == HKEY_LOCAL_MACHINE ? " (HKLM)" : " (HKCU)"));
    CaseContext context(structure, root, index, files);
    PlantedClasses planted;
    context.Plant(planted, c.plant);
    Validation v = Validate(validators, structure, root, context.RegistrationPath());
    EXPECT_EQ(v.status, c.status);
    EXPECT_EQ(v.problems, context.Expected(c.problems));
}

void RunComTable(Structure structure, const std::vector<ComCase>& table, int firstIndex)
{
    ComFiles files;
    auto whitelist = MakeWhitelist(false);
    auto validators = CreateRegStructValidators(*whitelist);
    // The same indexes serve both roots, so a case gets the same names in the machine's classes
    // and the user's.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        for (size_t i = 0; i < table.size(); ++i)
            RunComCase(*validators, structure, root, firstIndex + static_cast<int>(i), table[i], files);
}
