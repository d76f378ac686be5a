// The evaluator's file-system calls, observed and bent through its seam.
#include "PathCaseTable.h"
#include "base/Text.h"
#include <gtest/gtest.h>

namespace {

// Drives of every type, and the patterns that were listed.
class FakeDrives : public CWin32PathFileSystem {
public:
    UINT DriveType(const wchar_t* root) override
    {
        switch (root[0]) {
        case L'N':
            return DRIVE_REMOTE;
        case L'U':
            return DRIVE_UNKNOWN;
        case L'M':
            return DRIVE_RAMDISK;
        default:
            return CWin32PathFileSystem::DriveType(root);
        }
    }
    HANDLE FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* data) override
    {
        listed.push_back(pattern);
        return CWin32PathFileSystem::FindFirst(pattern, data);
    }
    std::vector<std::wstring> listed;
};

// Listings inside one folder fail with a chosen error.
class FailingListing : public CWin32PathFileSystem {
public:
    FailingListing(std::wstring folder, DWORD error) : m_prefix(std::move(folder) + L"\\"), m_error(error) {}
    HANDLE FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* data) override
    {
        if (std::wstring_view(pattern).starts_with(m_prefix)) {
            ::SetLastError(m_error);
            return INVALID_HANDLE_VALUE;
        }
        return CWin32PathFileSystem::FindFirst(pattern, data);
    }

private:
    std::wstring m_prefix;
    DWORD m_error;
};

} // namespace

TEST(PathFileSystemSeam, DrivesThatAreNotFixedExemptThePathWithoutTouchingIt)
{
    struct Case {
        const wchar_t* input;
        DWORD first;
    };
    const Case cases[] = {
        {L"N:\\Tools\\x.exe", PR_DRIVE_REMOTE},
        {L"\"n:\\Program Files\\Tool\\x.exe\" /s", PR_DRIVE_REMOTE},
        {L"U:\\x\\gone.exe", PR_DRIVE_UNKNOWN},
        {L"M:\\gone.exe", PR_DRIVE_OTHER},
        {L"N:\\Tools\\x.exe,C:\\nonexistent-folder\\x.dll", PR_DRIVE_REMOTE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.input));
        FakeDrives fs;
        CFilePathEvaluator evaluator(fs);
        std::vector<CPathVerdict> verdicts = evaluator.Verdicts(c.input);
        EXPECT_FALSE(evaluator.Evaluate(c.input));
        ASSERT_FALSE(verdicts.empty());
        EXPECT_EQ(verdicts[0].code, c.first);
        for (const std::wstring& pattern : fs.listed)
            EXPECT_FALSE(pattern.size() > 1 && pattern[1] == L':' && pattern[0] != L'C') << ToUtf8(pattern);
    }
}

// Only "no such file or folder" answers make a listing say that nothing
// starts with the candidate; a folder that cannot be listed tells nothing.
TEST(PathFileSystemSeam, ListingsThatFailForOtherReasonsDoNotMakeAPathMissing)
{
    struct Case {
        DWORD error;
        bool missing;
    };
    const Case cases[] = {
        {ERROR_ACCESS_DENIED, false}, {ERROR_SHARING_VIOLATION, false}, {ERROR_NOT_READY, false},
        {ERROR_FILE_NOT_FOUND, true},  {ERROR_PATH_NOT_FOUND, true},     {ERROR_INVALID_NAME, true},
    };
    ScratchDir dir(L"PathEvalLocked");
    dir.CreateDir(L"Locked");
    const std::wstring input = dir.Path() + L"\\Locked\\Vendor\\app.exe -x";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        FailingListing fs(dir.Path() + L"\\Locked", c.error);
        EXPECT_EQ(CFilePathEvaluator(fs).Evaluate(input), c.missing);
    }
}

// Each span of each candidate costs at most one listing for the prefix
// check, one existence test, one attribute read and one long-name lookup,
// plus, where the path may end, one listing for executables.
TEST(PathFileSystemSeam, FileSystemCallsStayWithinTheBudget)
{
    ScratchDir dir(L"PathEvalBudget");
    CreateExisting(dir, {L"Long Folder Name\\app.exe", L"My Dir\\tool.exe", L"My\\", L"lib.dll"});
    wchar_t shortFolder[MAX_PATH] = {};
    ::GetShortPathNameW((dir.Path() + L"\\Long Folder Name").c_str(), shortFolder, MAX_PATH);
    const std::vector<std::wstring> inputs = {
        std::wstring(shortFolder) + L"\\app.exe",
        std::wstring(shortFolder) + L"\\app -x",
        L"\"<S>\\My Dir\\tool.exe\" /s",
        L"<S>\\My Dir\\tool -x <S>\\My Dir\\gone.dll,<S>\\lib.dll",
        L"rundll32.exe <S>\\lib.dll,Entry",
        L"%SystemRoot%\\system32\\notepad.exe %1",
        L"C:\\Program Files\\Common Files\\gone\\x.dll",
        L"file:///<F>/My%20Dir/tool.exe",
        L"C:\\windows\\sysnative\\notepad.exe",
    };
    CCountingPathFileSystem fs(Win32PathFileSystem());
    CFilePathEvaluator evaluator(fs);
    for (const std::wstring& raw : inputs) {
        std::wstring input = ExpandScratch(raw, dir.Path());
        SCOPED_TRACE(ToUtf8(input));
        fs.Reset();
        TokenTreePtr root;
        evaluator.Evaluate(input, &root);
        const CPathEvaluationSteps& steps = root->Steps();
        const auto& calls = fs.Calls();
        EXPECT_GT(steps.steps, 0u);
        EXPECT_LE(calls.findFirst, steps.steps + steps.endSteps);
        EXPECT_LE(calls.pathExists, steps.steps);
        EXPECT_LE(calls.attributes, steps.steps);
        EXPECT_LE(calls.longPathName, steps.steps);
        EXPECT_LE(calls.driveType, steps.steps);
    }
}
