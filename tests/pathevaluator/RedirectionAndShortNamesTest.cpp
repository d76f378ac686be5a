// The evaluator's two rewrites of a candidate: a 64-bit folder tried as the
// folder it is redirected to, and a short (8.3) name replaced by its long form.
#include "PathCaseTable.h"
#include "base/Text.h"
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace {

std::wstring SpecialFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    return ::SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE) ? path : L"";
}

// A file or folder tree outside the scratch area, removed again at the end.
class ScopedRemoval {
public:
    explicit ScopedRemoval(std::wstring path) : m_path(std::move(path)) { DeleteTree(m_path); }
    ~ScopedRemoval() { DeleteTree(m_path); }
    ScopedRemoval(const ScopedRemoval&) = delete;
    ScopedRemoval& operator=(const ScopedRemoval&) = delete;
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

void CreateEmptyFile(const std::wstring& path)
{
    std::wstring folder = path.substr(0, path.rfind(L'\\'));
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file) << ToUtf8(path);
}

std::vector<std::wstring> RecordTexts(const std::wstring& input)
{
    TokenTreePtr root;
    CFilePathEvaluator().Evaluate(input, &root);
    std::vector<std::wstring> texts;
    for (const CPathResultEntry& entry : root->Entries())
        for (const CPathRecord& record : entry.Records())
            texts.push_back(record.text);
    return texts;
}

bool Contains(const std::vector<std::wstring>& texts, const std::wstring& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

// A 64-bit process has no sysnative folder; the name that 32-bit programs
// write into the registry is judged as the system folder.
TEST(FilePathEvaluatorRedirection, SysnativeIsJudgedAsTheSystemFolder)
{
    std::wstring windows = SpecialFolder(CSIDL_WINDOWS);
    std::wstring system = SpecialFolder(CSIDL_SYSTEM);
    if (::PathFileExistsW((windows + L"\\sysnative").c_str()))
        GTEST_SKIP() << "this process sees a sysnative folder";
    RunPathCases(L"PathEvalSysnative", {
        {windows + L"\\sysnative\\notepad.exe", {}, false, std::vector<DWORD>{PR_FILE},
         std::vector<std::wstring>{system + L"\\notepad.exe"}},
        {L"%SystemRoot%\\Sysnative\\notepad.exe -x", {}, false, std::vector<DWORD>{PR_EXECUTABLE}},
        {windows + L"\\sysnative\\kv-gone.dll", {}, true, std::vector<DWORD>{PR_MISSING}},
    });
}

TEST(FilePathEvaluatorRedirection, ProgramFilesIsAlsoTriedAsTheX86Folder)
{
    std::wstring programs = SpecialFolder(CSIDL_PROGRAM_FILES);
    std::wstring programsX86 = SpecialFolder(CSIDL_PROGRAM_FILESX86);
    if (programsX86.empty() || EqualsNoCase(programs, programsX86))
        GTEST_SKIP() << "no separate x86 program files folder";
    ScopedRemoval x86(programsX86 + L"\\KvPathEvalX86");
    CreateEmptyFile(x86.Path() + L"\\lib.dll");
    // In the x86 folder a file stands where the 64-bit path has a folder.
    ScopedRemoval ruleFolder(programs + L"\\KvPathEvalRule");
    ScopedRemoval ruleFile(programsX86 + L"\\KvPathEvalRule");
    CreateEmptyFile(ruleFolder.Path() + L"\\sub\\other.dll");
    CreateEmptyFile(ruleFile.Path());

    RunPathCases(L"PathEvalX86", {
        {programs + L"\\KvPathEvalX86\\lib.dll", {}, false, std::vector<DWORD>{PR_FILE},
         std::vector<std::wstring>{x86.Path() + L"\\lib.dll"}},
        {L"\"" + programs + L"\\KvPathEvalX86\\gone.dll\"", {}, true, std::vector<DWORD>{PR_MISSING}},
        // The x86 file is one level above the missing 64-bit file: it stands.
        {programs + L"\\KvPathEvalRule\\gone.dll", {}, false, std::vector<DWORD>{PR_FILE}},
        // Two levels above: it yields to the deeper verdict.
        {programs + L"\\KvPathEvalRule\\sub\\gone.dll", {}, true, std::vector<DWORD>{PR_MISSING},
         std::vector<std::wstring>{programs + L"\\KvPathEvalRule\\sub\\gone.dll"}},
    });
}

TEST(FilePathEvaluatorShortNames, ShortNamesAreJudgedUnderTheirLongForm)
{
    ScratchDir dir(L"PathEvalShort");
    std::wstring longFolder = dir.Path() + L"\\Long Folder Name";
    dir.CreateFile(L"Long Folder Name\\app.exe");
    wchar_t shortFolder[MAX_PATH] = {};
    DWORD n = ::GetShortPathNameW(longFolder.c_str(), shortFolder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH || EqualsNoCase(shortFolder, longFolder))
        GTEST_SKIP() << "no short names on this volume";
    const std::wstring shortPath = std::wstring(shortFolder) + L"\\app.exe";
    const std::wstring longPath = longFolder + L"\\app.exe";
    CFilePathEvaluator evaluator;

    for (const std::wstring& input : {shortPath, shortPath + L" -x", L"\"" + shortPath + L"\",0"}) {
        SCOPED_TRACE(ToUtf8(input));
        EXPECT_FALSE(evaluator.Evaluate(input));
        EXPECT_TRUE(Contains(RecordTexts(input), longPath));
    }
    std::vector<CPathVerdict> verdicts = evaluator.Verdicts(shortPath + L" -x");
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].code, PR_EXECUTABLE);

    const std::wstring gone = std::wstring(shortFolder) + L"\\gone.exe";
    EXPECT_TRUE(evaluator.Evaluate(gone));
    EXPECT_TRUE(Contains(RecordTexts(gone), longFolder + L"\\gone.exe"));
}
