// Verdicts of the file path evaluator on real files under Wine.
#include "PathCaseTable.h"
#include "base/Text.h"
#include <gtest/gtest.h>
#include <shlobj.h>

namespace {

using Codes = std::vector<DWORD>;
using Texts = std::vector<std::wstring>;
const Codes kNone{};

// Environment variables that live for one test.
class ScopedVariables {
public:
    explicit ScopedVariables(std::vector<std::pair<std::wstring, std::wstring>> values) : m_values(std::move(values))
    {
        for (const auto& [name, value] : m_values)
            ::SetEnvironmentVariableW(name.c_str(), value.c_str());
    }
    ~ScopedVariables()
    {
        for (const auto& entry : m_values)
            ::SetEnvironmentVariableW(entry.first.c_str(), nullptr);
    }

private:
    std::vector<std::pair<std::wstring, std::wstring>> m_values;
};

} // namespace

TEST(FilePathEvaluator, TextsWithoutADriveRootedPathAreValidAndHaveNoEntries)
{
    RunPathCases(L"PathEvalNoDrive", {
        {L"", {}, false, kNone},
        {L"notepad.exe", {}, false, kNone},
        {L"\\\\server\\share\\x.exe", {}, false, kNone},
        {L"relative\\folder\\x.exe", {}, false, kNone},
        {L"C:", {}, false, kNone},
        {L"C:x\\gone.dll", {}, false, kNone},
        {L"{4A3B1C2D-1234-5678-9ABC-DEF012345678}", {}, false, kNone},
        {L"@shell32.dll,-21787", {}, false, kNone},
        {L"http://www.example.com/index.html", {}, false, kNone},
        {L"res://shdoclc.dll/#2/#101", {}, false, kNone},
    });
}

TEST(FilePathEvaluator, QuotedAndUnquotedSpaces)
{
    RunPathCases(L"PathEvalSpaces", {
        // The space after the closing quote may end the path, so app.exe.* is listed.
        {L"\"<S>\\My Dir\\app.exe\" -x", {L"My Dir\\app.exe"}, false, Codes{PR_EXECUTABLE},
         Texts{L"<S>\\My Dir\\app.exe"}},
        {L"\"<S>\\My Dir\\app.exe\" -x", {L"My Dir\\"}, true, Codes{PR_MISSING}, Texts{L"<S>\\My Dir\\app.exe"}},
        {L"<S>\\My Dir\\app.exe", {L"My Dir\\app.exe"}, false, Codes{PR_FILE}},
        {L"<S>\\My Dir\\app.exe", {L"My Dir\\"}, true, Codes{PR_MISSING}},
        {L"<S>\\My Dir\\app.exe -x", {L"My Dir\\app.exe"}, false, Codes{PR_EXECUTABLE}},
        // A folder met before the space does not hide the verdict on the deeper path.
        {L"<S>\\My Dir\\app.exe", {L"My\\", L"My Dir\\"}, true, Codes{PR_MISSING}, Texts{L"<S>\\My Dir\\app.exe"}},
        {L"\"<S>\\My Dir\\\" /x", {L"My Dir\\"}, false, Codes{PR_DIRECTORY}},
    });
}

TEST(FilePathEvaluator, ArgumentsAfterASpaceBeforeASlashAreNotPartOfThePath)
{
    RunPathCases(L"PathEvalArgs", {
        // The stop does not say "may end", so the file itself is found, not an executable.
        {L"<S>\\app.exe /s", {L"app.exe"}, false, Codes{PR_FILE}, Texts{L"<S>\\app.exe"}},
        {L"<S>\\gone.exe /s /x", {}, true, Codes{PR_MISSING}, Texts{L"<S>\\gone.exe"}},
        {L"<S>\\app.exe -s", {L"app.exe"}, false, Codes{PR_EXECUTABLE}},
        {L"<S>\\app.exe\t/s", {L"app.exe"}, false, Codes{PR_FILE}},
        // After the stop, slashes are not separators until the next drive.
        {L"<S>\\app.exe /config:<S>\\gone.ini", {L"app.exe"}, false, Codes{PR_FILE, PR_MISSING}},
        {L"<S>\\gone.exe /config:<S>\\app.ini", {L"app.ini"}, false, Codes{PR_MISSING, PR_FILE}},
        // Illegal characters end a path (and may end it, like a space).
        {L"<S>\\app.exe|more", {L"app.exe"}, false, Codes{PR_EXECUTABLE}},
        {L"<S>\\gone.exe<x>", {}, true, Codes{PR_MISSING}, Texts{L"<S>\\gone.exe"}},
    });
}

TEST(FilePathEvaluator, EnvironmentVariables)
{
    ScopedVariables variables({
        {L"KV_PE_DIR", L"C:\\KelvaneTests\\PathEvalVars"},
        {L"AB", L"C:\\KelvaneTests\\PathEvalVars"},
        {L"KV_PE_EMPTY", L""},
        {L"KV_PE_SELF", L"%KV_PE_SELF%\\x"},
        {L"KV_PE_LOOP_A", L"%KV_PE_LOOP_B%"},
        {L"KV_PE_LOOP_B", L"%KV_PE_LOOP_A%;C:\\KelvaneTests\\PathEvalVars\\gone.dll"},
    });
    ::SetEnvironmentVariableW(L"KV_PE_UNDEFINED", nullptr);
    RunPathCases(L"PathEvalVars", {
        {L"%KV_PE_DIR%\\app.dll", {L"app.dll"}, false, Codes{PR_FILE}, Texts{L"<S>\\app.dll"}},
        {L"%kv_pe_dir%\\gone.dll", {}, true, Codes{PR_MISSING}, Texts{L"<S>\\gone.dll"}},
        // A name is made of letters, digits and "_-() ": "%A.B%" looks up AB.
        {L"%A.B%\\app.dll", {L"app.dll"}, false, Codes{PR_FILE}},
        {L"%A.B%\\gone.dll", {}, true, Codes{PR_MISSING}},
        // An undefined variable stays text.
        {L"%KV_PE_UNDEFINED%\\gone.dll", {}, false, kNone},
        {L"<S>\\%KV_PE_UNDEFINED%\\gone.dll", {}, true, Codes{PR_MISSING}},
        // An empty value, like an empty quoted string, ends tokenizing there.
        {L"%KV_PE_EMPTY%<S>\\gone.dll", {}, false, kNone},
        {L"\"\" <S>\\gone.dll", {}, false, kNone},
        {L"<S>\\gone.dll \"\"", {}, true, Codes{PR_MISSING}},
        // Values are tokenized too (nested variables included), but a
        // variable is never expanded inside its own value.
        {L"%KV_PE_SELF%", {}, false, kNone},
        {L"%KV_PE_LOOP_A%", {}, true, Codes{PR_MISSING}, Texts{L"<S>\\gone.dll"}},
    });
}

TEST(FilePathEvaluator, UrlsNeverStartAPathButADriveAfterThemDoes)
{
    RunPathCases(L"PathEvalUrls", {
        {L"file:///<F>/app.dll", {L"app.dll"}, false, Codes{PR_FILE}, Texts{L"<S>\\app.dll"}},
        {L"file:///<F>/gone.dll", {}, true, Codes{PR_MISSING}, Texts{L"<S>\\gone.dll"}},
        {L"res://<S>\\app.dll/#2/#101", {L"app.dll"}, false, Codes{PR_FILE}},
        {L"res://<S>\\gone.dll/#2/#101", {}, true, Codes{PR_MISSING}},
        {L"abc:/gone", {}, false, kNone},
    });
}

TEST(FilePathEvaluator, SeveralPathsInOneStringAreJudgedApart)
{
    RunPathCases(L"PathEvalSeveral", {
        {L"<S>\\a\\gone.exe,<S>\\b\\app.dll", {L"a\\", L"b\\app.dll"}, false, Codes{PR_MISSING, PR_FILE},
         Texts{L"<S>\\a\\gone.exe", L"<S>\\b\\app.dll"}},
        {L"<S>\\a\\gone.exe;<S>\\b\\gone.dll", {L"a\\", L"b\\"}, true, Codes{PR_MISSING, PR_MISSING}},
        {L"<S>\\a.exe <S>\\b.exe", {L"a.exe", L"b.exe"}, false, Codes{PR_EXECUTABLE, PR_FILE}},
        {L"\"<S>\\a.exe\" \"<S>\\gone.exe\"", {L"a.exe"}, false, Codes{PR_EXECUTABLE, PR_MISSING}},
        // An exempt drive anywhere makes the whole string valid.
        {L"R:\\x.exe;<S>\\gone.dll", {}, false},
        // A second drive right after a path ends it even without a stop.
        {L"<S>\\goneC:\\x", {}, true},
    });
}

TEST(FilePathEvaluator, OnlyPrefixesLongerThanTenCharactersAreMissing)
{
    RunPathCases(L"PathEvalTen", {
        {L"C:\\x", {}, false, Codes{PR_NOT_A_PATH}, Texts{L"C:\\x"}},
        {L"C:\\qqqqqqq", {}, false, Codes{PR_NOT_A_PATH}, Texts{L"C:\\qqqqqqq"}},
        {L"C:\\qqqqqqqq", {}, true, Codes{PR_MISSING}, Texts{L"C:\\qqqqqqqq"}},
        {L"C:\\nonexistent-folder\\a.dll", {}, true, Codes{PR_MISSING}, Texts{L"C:\\nonexistent-folder"}},
        // Something on disk still starts with the candidate: no verdict.
        {L"<S>\\app.exe", {L"app.exe.bak"}, false, kNone},
    });
}

TEST(FilePathEvaluator, ExecutablesAreFoundThroughPathext)
{
    RunPathCases(L"PathEvalExe", {
        {L"<S>\\tool -x", {L"tool.exe"}, false, Codes{PR_EXECUTABLE}, Texts{L"<S>\\tool"}},
        {L"<S>\\TOOL -x", {L"tool.Cmd"}, false, Codes{PR_EXECUTABLE}},
        {L"<S>\\tool,1", {L"tool.bat"}, false, Codes{PR_EXECUTABLE}},
        // The first occurrence of the extension must end the name.
        {L"<S>\\tool -x", {L"tool.exe.txt"}, true, Codes{PR_MISSING}},
        {L"<S>\\tool -x", {L"tool.dll"}, true, Codes{PR_MISSING}},
        // A folder named like the command does not count.
        {L"<S>\\tool -x", {L"tool.exe\\"}, true, Codes{PR_MISSING}},
        // At the end of the text nothing may follow, so no listing: the prefix still matches.
        {L"<S>\\tool", {L"tool.exe"}, false, kNone},
    });
}

TEST(FilePathEvaluator, FoldersThePathContinuesInto)
{
    RunPathCases(L"PathEvalFolders", {
        {L"<S>\\dir\\file.txt", {L"dir\\file.txt"}, false, Codes{PR_FILE}},
        {L"<S>\\dir", {L"dir\\"}, false, Codes{PR_DIRECTORY}, Texts{L"<S>\\dir"}},
        {L"<S>\\dir\\", {L"dir\\"}, false, Codes{PR_DIRECTORY}},
        {L"<S>\\dir\\ -x", {L"dir\\"}, false, Codes{PR_DIRECTORY}},
        {L"<S>\\gone\\", {}, true, Codes{PR_MISSING}, Texts{L"<S>\\gone"}},
        {L"<S>\\dir\\gone\\x.dll", {L"dir\\"}, true, Codes{PR_MISSING}, Texts{L"<S>\\dir\\gone"}},
        // Only a letter or digit after the separator says the path goes on;
        // the folder's record then yields to the deeper verdict.
        {L"<S>\\dir\\_x\\a.dll", {L"dir\\"}, true, Codes{PR_MISSING}, Texts{L"<S>\\dir\\_x"}},
        {L"<S>\\dir\\_x\\a.dll", {L"dir\\_x\\a.dll"}, false, Codes{PR_FILE}},
        // Whitespace before a backslash stops the path too: the folder before it stands.
        {L"<S>\\dir \\gone.dll", {L"dir\\"}, false, Codes{PR_DIRECTORY}},
        // A file where a folder is expected ends the path as found.
        {L"<S>\\file.txt\\sub\\x.dll", {L"file.txt"}, false, Codes{PR_FILE}},
    });
}

TEST(FilePathEvaluator, DrivesThatAreNotFixedExemptThePath)
{
    RunPathCases(L"PathEvalDrives", {
        // R: is a CD-ROM drive, Q: does not exist.
        {L"R:\\app\\gone.exe", {}, false},
        {L"r:\\app\\gone.exe", {}, false},
        {L"Q:\\app\\gone.exe", {}, false},
        {L"\"Q:\\Program Files\\gone.exe\" -x", {}, false},
    });
    CFilePathEvaluator evaluator;
    for (const wchar_t* input : {L"R:\\app\\gone.exe", L"q:\\gone.exe"}) {
        SCOPED_TRACE(ToUtf8(input));
        std::vector<CPathVerdict> verdicts = evaluator.Verdicts(input);
        ASSERT_FALSE(verdicts.empty());
        EXPECT_EQ(verdicts[0].code, PR_DRIVE_OTHER);
    }
}
