/*
 * Checks the path and file helpers: trailing backslash removal, splitting a path into the folder
 * levels below its root, creating every missing level, replacing a file's content through a ".tmp"
 * file beside it, naming free temp files, and formatting byte counts.
 */
#include "base/FileSystem.h"
#include "base/Text.h"
#include "common/Scratch.h"
#include "base/LoggingExceptions.h"
#include <gtest/gtest.h>
#include <shlwapi.h>

TEST(FileSystem, RemoveTrailingBackslashDropsOnlyASingleOne)
{
    // Only a single trailing backslash is dropped: "C:\\dir\\\\" and "\\\\" end in two and are
    // left whole, while a lone "\\" becomes empty.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\dir\\", L"C:\\dir"}, {L"C:\\dir", L"C:\\dir"}, {L"C:\\", L"C:"},
        {L"\\\\", L"\\\\"},         {L"C:\\dir\\\\", L"C:\\dir\\\\"}, {L"\\", L""}, {L"", L""},
    };
    for (const auto& [input, expected] : cases) {
        std::wstring path = input;
        RemoveTrailingBackslash(path);
        EXPECT_EQ(path, expected) << ToUtf8(input);
    }
}

TEST(FileSystem, DirectoryPathLevelsStartBelowTheRoot)
{
    using Levels = std::vector<std::wstring>;
    // The root is never a level: a drive root, a server and share, or the "\\?\" prefix with its
    // drive give no level; a relative path yields one level per component.
    const std::pair<std::wstring, Levels> cases[] = {
        {L"C:\\a\\b\\", {L"C:\\a", L"C:\\a\\b"}},
        {L"C:\\", {}},
        // Server and share cannot be created; the first level is below them.
        {L"\\\\srv\\share\\a\\b", {L"\\\\srv\\share\\a", L"\\\\srv\\share\\a\\b"}},
        {L"\\\\srv\\share", {}},
        {L"\\\\?\\C:\\a", {L"\\\\?\\C:\\a"}},
        {L"rel\\sub", {L"rel", L"rel\\sub"}},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(DirectoryPathLevels(input), expected) << ToUtf8(input);
}

TEST(FileSystem, CreateDirectoryPathCreatesEveryMissingLevel)
{
    ScratchDir dir(L"FileSystemCreate");
    // A trailing backslash and a space inside a level must both be accepted.
    const std::wstring deep = dir.Path() + L"\\a\\b c\\d\\";
    EXPECT_TRUE(CreateDirectoryPath(deep));
    EXPECT_TRUE(::PathIsDirectoryW(deep.c_str()));
    EXPECT_TRUE(CreateDirectoryPath(deep)); // all there already

    // A level that is a file cannot become a folder.
    std::wstring file = dir.CreateFile(L"file.txt");
    EXPECT_FALSE(CreateDirectoryPath(file + L"\\sub\\deeper"));
    EXPECT_FALSE(CreateDirectoryPath(L"Q:\\KelvaneNoDrive\\x"));
}

TEST(FileSystem, ReplaceFileContentGoesThroughATemporaryAndKeepsTheOldContentOnFailure)
{
    ScratchDir dir(L"FileSystemReplace");
    const std::wstring path = dir.Path() + L"\\list.txt";
    std::string bytes;
    // ReadWholeFile reports a missing file as a failure.
    EXPECT_FALSE(ReadWholeFile(path, bytes)); // not there yet

    ASSERT_TRUE(ReplaceFileContent(path, "first"));
    // 11 bytes with an embedded null, to show the content is written by length and not as a C
    // string.
    ASSERT_TRUE(ReplaceFileContent(path, std::string("second\0line", 11)));
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, std::string("second\0line", 11));
    // After a success the temporary next to the file is gone.
    EXPECT_FALSE(::PathFileExistsW((path + L".tmp").c_str()));
    ASSERT_TRUE(ReplaceFileContent(path, ""));
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_TRUE(bytes.empty());

    // The temporary cannot be written (a folder has its name): the file keeps
    // what it had.
    ASSERT_TRUE(ReplaceFileContent(path, "kept"));
    // A folder named list.txt.tmp blocks the temporary, so the replace fails before the target is
    // touched.
    dir.CreateDir(L"list.txt.tmp");
    EXPECT_FALSE(ReplaceFileContent(path, "lost"));
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "kept");
}

TEST(FileSystem, MakeUniqueTempFileNameNamesAFreeFileInTheTempFolder)
{
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    wchar_t longTemp[MAX_PATH] = {};
    ::GetLongPathNameW(temp, longTemp, MAX_PATH);

    std::wstring first = MakeUniqueTempFileName();
    EXPECT_TRUE(EqualsNoCase(first.substr(0, wcslen(longTemp)), longTemp)) << ToUtf8(first);
    std::wstring name = first.substr(first.rfind(L'\\') + 1);
    EXPECT_TRUE(EqualsNoCase(name.substr(0, 3), L"NHV")) << ToUtf8(name);
    EXPECT_TRUE(EqualsNoCase(name.substr(name.size() - 4), L".TMP")) << ToUtf8(name);
    EXPECT_FALSE(::PathFileExistsW(first.c_str()));

    // Once that name is taken the next one is handed out.
    UniqueHandle taken(::CreateFileW(first.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(taken);
    taken.reset();
    std::wstring second = MakeUniqueTempFileName();
    ::DeleteFileW(first.c_str());
    EXPECT_NE(second, first);
    EXPECT_FALSE(::PathFileExistsW(second.c_str()));
}

TEST(FileSystem, FormatByteSizeUsesTheLargestUnitReached)
{
    // Units step by 1024 with two decimals once past bytes, and GB is the largest: 2^30 - 1 rounds
    // to 1024.00MB, 5 << 40 shows as 5120.00GB, and INT64_MIN (-2^63 = -2^33 GB) prints without
    // overflow.
    const std::pair<int64_t, std::wstring> cases[] = {
        {0, L"0B"},
        {1023, L"1023B"},
        {1024, L"1.00KB"},
        {1536 * 1024, L"1.50MB"},
        {(1ll << 30) - 1, L"1024.00MB"},
        {1ll << 30, L"1.00GB"},
        {5ll << 40, L"5120.00GB"},
        {-5, L"-5B"},
        {-1536, L"-1.50KB"},
        {INT64_MIN, L"-8589934592.00GB"},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(FormatByteSize(bytes), expected) << bytes;
}
