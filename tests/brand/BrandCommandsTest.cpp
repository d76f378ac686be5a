/*
 * Runs the brand command (pack, list, unpack) in process with its output gathered into strings,
 * then checks that a packet survives unpack and re-pack byte for byte and that pack refuses
 * folders with files it cannot use.
 */
#include "BrandTestSupport.h"
#include "cli/CliCommands.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>

namespace {

struct BrandRun {
    int code;
    std::string out;
    std::string err;
};

// Returns the exit code together with all the standard output and error text.
BrandRun Brand(std::vector<std::wstring> args)
{
    CStringOutput out, err;
    CliIo io{out, err};
    int code = RunBrandCommand(args, io);
    return {code, out.Text(), err.Text()};
}

std::string ReadFile(const std::wstring& path)
{
    // Reads 4096-byte chunks until ReadFile fails or returns no bytes.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    UniqueHandle file(h);
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (file && ::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

} // namespace

TEST(BrandCommandsTest, PackListAndUnpackRoundTripByteForByte)
{
    ScratchDir dir{L"BrandCommands"};
    dir.CreateFile(L"in\\MainAppBkgnd.png", EncodePng(6, 4));
    dir.CreateFile(L"in\\ScanIconFontsDisabled.png", EncodePng(3, 3));
    dir.CreateFile(L"in\\Theme.xml", "<theme><text_color class='label'>#FF0000</text_color></theme>");
    const std::wstring first = dir.Path() + L"\\first.pkt", second = dir.Path() + L"\\second.pkt";

    BrandRun pack = Brand({L"pack", dir.Path() + L"\\in", first});
    ASSERT_EQ(pack.code, kExitSuccess) << pack.err;

    BrandRun list = Brand({L"list", first});
    ASSERT_EQ(list.code, kExitSuccess) << list.err;
    // list names each resource by its table name, and each image with its size and whether it
    // decodes.
    EXPECT_NE(list.out.find("IMG_BKGND_MAIN_APP  "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("6x4 decodes"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("3x3 decodes"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("THEME_XML"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("theme parses"), std::string::npos) << list.out;

    // Unpacking and packing again must give the identical file, so pack's output depends only on
    // the files it is given.
    ASSERT_EQ(Brand({L"unpack", first, dir.Path() + L"\\out"}).code, kExitSuccess);
    EXPECT_EQ(ReadFile(dir.Path() + L"\\out\\MainAppBkgnd.png"), ReadFile(dir.Path() + L"\\in\\MainAppBkgnd.png"));
    ASSERT_EQ(Brand({L"pack", dir.Path() + L"\\out", second}).code, kExitSuccess);
    EXPECT_EQ(ReadFile(first), ReadFile(second));
}

// Pack refuses a folder with anything it would not use, names each file,
// and writes nothing.
TEST(BrandCommandsTest, PackRefusesWhatABrandCannotUseAndNamesEachFile)
{
    ScratchDir dir{L"BrandCommandsRefuse"};
    dir.CreateFile(L"in\\MainAppBkgnd.png", EncodePng(2, 2));
    // Two files match the same "MainAppBkgnd.*" pattern; pack names them together as a duplicate.
    dir.CreateFile(L"in\\MainAppBkgnd.bmp", "duplicate");
    dir.CreateFile(L"in\\Readme.txt", "unknown");
    dir.CreateFile(L"in\\BtnBlue.png", "not an image");
    dir.CreateFile(L"in\\Theme.xml", "<theme><text_color>");
    const std::wstring file = dir.Path() + L"\\brand.pkt";
    BrandRun pack = Brand({L"pack", dir.Path() + L"\\in", file});
    EXPECT_EQ(pack.code, kExitFailure);
    for (const char* named : {"MainAppBkgnd.bmp, MainAppBkgnd.png", "Readme.txt", "BtnBlue.png: image does not decode",
                              "Theme.xml: theme does not parse"})
        EXPECT_NE(pack.err.find(named), std::string::npos) << named << "\n" << pack.err;
    // A refused pack leaves no output file behind.
    EXPECT_EQ(::GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    // A pack with no output path is a usage error.
    EXPECT_EQ(Brand({L"pack", dir.Path()}).code, kExitUsage);
}
