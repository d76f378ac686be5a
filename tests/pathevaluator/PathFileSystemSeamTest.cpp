// The evaluator's file-system calls, observed and bent through its seam.
#include "PathCaseTable.h"
#include "base/Text.h"
#include <gtest/gtest.h>
#include <thread>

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

// Within a scan the evaluations share what the file system answered: the
// same string costs no call the second time, a string in a folder already
// looked at costs fewer, and the verdicts stay those of a lone evaluation.
TEST(PathFileSystemSeam, AnswersAreSharedWithinAScopeOnItsThreadOnly)
{
    ScratchDir dir(L"PathEvalShared");
    CreateExisting(dir, {L"Vendor App\\app.exe", L"Vendor App\\lib.dll"});
    const std::vector<std::wstring> inputs = {
        dir.Path() + L"\\Vendor App\\app.exe -x",
        dir.Path() + L"\\Vendor App\\lib.dll",
        dir.Path() + L"\\Vendor App\\gone.dll",
        L"\"" + dir.Path() + L"\\Vendor App\\app.exe\" /s",
    };
    CCountingPathFileSystem fs(Win32PathFileSystem());
    CFilePathEvaluator evaluator(fs);
    std::vector<bool> alone;
    unsigned aloneCalls = 0;
    for (const std::wstring& input : inputs) {
        fs.Reset();
        alone.push_back(evaluator.Evaluate(input));
        const auto& c = fs.Calls();
        aloneCalls += c.findFirst + c.pathExists + c.attributes + c.longPathName + c.driveType;
    }
    EXPECT_EQ(alone, (std::vector<bool>{false, false, true, false}));

    auto total = [&] {
        const auto& c = fs.Calls();
        return c.findFirst + c.pathExists + c.attributes + c.longPathName + c.driveType;
    };
    {
        CPathAnswerScope scope;
        fs.Reset();
        for (size_t i = 0; i < inputs.size(); ++i)
            EXPECT_EQ(evaluator.Evaluate(inputs[i]), alone[i]) << ToUtf8(inputs[i]);
        const unsigned shared = total();
        EXPECT_LT(shared, aloneCalls);
        EXPECT_EQ(fs.Calls().driveType, 1u);

        fs.Reset();
        for (size_t i = 0; i < inputs.size(); ++i)
            EXPECT_EQ(evaluator.Evaluate(inputs[i]), alone[i]);
        EXPECT_EQ(total(), 0u);

        // Another thread has answers of its own.
        unsigned otherThreadCalls = 0;
        std::thread([&] {
            CCountingPathFileSystem own(Win32PathFileSystem());
            CFilePathEvaluator(own).Evaluate(inputs[0]);
            otherThreadCalls = own.Calls().pathExists + own.Calls().findFirst;
        }).join();
        EXPECT_GT(otherThreadCalls, 0u);
    }
    fs.Reset();
    evaluator.Evaluate(inputs[0]);
    EXPECT_GT(total(), 0u) << "answers outlived their scope";
}

TEST(PathFileSystemSeam, SharedAnswersForgetEverythingAtTheirLimit)
{
    CPathAnswers answers(3);
    for (const wchar_t* path : {L"a", L"b", L"c"})
        answers.Of(path).exists = 1;
    EXPECT_EQ(answers.Size(), 3u);
    answers.Of(L"a"); // known paths do not count against the limit
    EXPECT_EQ(answers.Size(), 3u);
    answers.Of(L"d");
    EXPECT_EQ(answers.Size(), 1u);
    EXPECT_EQ(answers.Find(L"a"), nullptr);
}
