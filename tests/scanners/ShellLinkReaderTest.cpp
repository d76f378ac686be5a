// The shell link reader: links made by the shell, links made by hand for the
// unusual combinations, and truncated or corrupted files.
#include "LinkBuilder.h"
#include "base/Text.h"
#include "common/Scratch.h"
#include "base/LoggingExceptions.h"
#include "scanners/ShellLink.h"
#include <gtest/gtest.h>
#include <shlwapi.h>

using namespace ShellLinkFlags;

namespace {

// Wraps the bytes in a memory stream and parses them. The stream is released on both the normal
// and the throwing path, and the exception still reaches the caller.
CShellLinkInfo Read(const LinkBytes& link)
{
    IStream* stream = MemoryStream(link);
    CShellLinkInfo info;
    try {
        ReadShellLink(stream, info);
    } catch (...) {
        stream->Release();
        throw;
    }
    stream->Release();
    return info;
}

// The text of the exception reading the link raises ("" when none).
std::wstring ReadFailure(const LinkBytes& link)
{
    // Only CException is caught here; any other exception leaves the helper and fails the test.
    try {
        Read(link);
    } catch (const CException& e) {
        return ExceptionText(e);
    }
    return L"";
}

} // namespace

TEST(ShellLinkReader, ReadsWhatTheShellWrites)
{
    // The link is expected to report C:'s volume serial, so the scratch directory must lie on
    // drive C:.
    ScratchDir dir(L"LinkReader");
    const std::wstring target = dir.CreateFile(L"Program Files\\App\\app.exe", "MZ");
    const std::wstring file = dir.Path() + L"\\app.lnk";
    // The arguments include quotes and a space, and they must come back byte for byte.
    CreateShellLink(file, target, L"/tray --name \"x y\"");

    IStream* stream = nullptr;
    // Reads the file straight from disk rather than through Read, so the bytes are exactly what
    // the shell wrote.
    ASSERT_EQ(::SHCreateStreamOnFileW(file.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, &stream), S_OK);
    CShellLinkInfo info;
    ReadShellLink(stream, info);
    stream->Release();

    EXPECT_TRUE(info.linkFlags & HasLinkTargetIDList);
    EXPECT_TRUE(EqualsNoCase(info.idListPath, target)) << ToUtf8(info.idListPath);
    EXPECT_TRUE(EqualsNoCase(info.linkInfoPath, target)) << ToUtf8(info.linkInfoPath);
    EXPECT_EQ(info.environmentTarget, L"");
    EXPECT_EQ(info.driveType, DWORD(DRIVE_FIXED));
    EXPECT_EQ(info.driveSerialNumber, VolumeSerial(L"C:\\"));
    EXPECT_TRUE(EqualsNoCase(info.Target(), target));
    EXPECT_EQ(info.arguments, L"/tray --name \"x y\"");
}

TEST(ShellLinkReader, ReadsHandMadeLinks)
{
    // Non-ASCII characters check that the Unicode parts of the link survive unchanged.
    const std::wstring unicodePath = L"C:\\Caf\u00e9 \u65e5\u672c\\app.exe";
    struct Case {
        const char* name;
        LinkBytes link;
        std::wstring idList, linkInfo, environment, label;
        DWORD driveType;
        std::wstring arguments = L"";
    };
    auto header = [](DWORD flags) { return LinkHeader(flags); };
    LinkInfoFields unicodeInfo;
    unicodeInfo.driveType = DRIVE_REMOVABLE;
    unicodeInfo.serial = 0x1234ABCD;
    unicodeInfo.unicodeLabel = L"\u00c9t\u00e9";
    // The ANSI base path must not show up: the expected linkInfo path is unicodePath followed by
    // unicodeSuffix, so the Unicode fields win.
    unicodeInfo.localPath = "C:\\ignored";
    unicodeInfo.unicodePath = L"C:\\Caf\u00e9 \u65e5\u672c";
    unicodeInfo.unicodeSuffix = L"\\app.exe";
    LinkInfoFields ansiInfo;
    ansiInfo.driveType = DRIVE_CDROM;
    ansiInfo.serial = 7;
    ansiInfo.label = "DISC";
    ansiInfo.localPath = "R:\\Setup\\Caf\xe9.exe"; // é in the ANSI code page
    std::vector<Case> cases;
    cases.push_back({"unicode link information", header(HasLinkInfo | IsUnicode).Append(LinkInfo(unicodeInfo)),
                     L"", unicodePath, L"", L"\u00c9t\u00e9", DRIVE_REMOVABLE});
    cases.push_back({"ansi link information", header(HasLinkInfo).Append(LinkInfo(ansiInfo)), L"",
                     L"R:\\Setup\\Caf\u00e9.exe", L"", L"DISC", DRIVE_CDROM});
    // The reader does not check whether the file exists. Without link information the drive type
    // stays DRIVE_UNKNOWN.
    cases.push_back({"id list of a missing file", header(HasLinkTargetIDList).Append(IdListOf(L"C:\\KvGone\\x.exe")),
                     L"C:\\KvGone\\x.exe", L"", L"", L"", DRIVE_UNKNOWN});
    // The expected target is the expanded Unicode string, so the test assumes %SystemDrive% is C:.
    // The name and the arguments are both Unicode counted strings, but only the arguments are
    // checked.
    cases.push_back({"unicode environment target, expanded",
                     header(HasExpString | HasName | HasArguments | IsUnicode)
                         .Append(CountedString(L"a name", true))
                         .Append(CountedString(L"-x", true))
                         .Append(EnvironmentBlock("C:\\ansi.exe", L"%SystemDrive%\\Kv\\app.exe"))
                         .Append(TerminalBlock()),
                     L"", L"", L"C:\\Kv\\app.exe", L"", DRIVE_UNKNOWN, L"-x"});
    // Without IsUnicode the counted strings are ANSI. The Unicode target is empty, so the ANSI one
    // is used, and its expected expansion assumes the system root is C:\Windows, compared ignoring
    // case.
    cases.push_back({"ansi environment target, ansi strings",
                     header(HasExpString | HasWorkingDir | HasArguments | HasIconLocation)
                         .Append(CountedString(L"C:\\dir", false))
                         .Append(CountedString(L"/a \"b c\"", false))
                         .Append(CountedString(L"C:\\icon.ico", false))
                         .Append(EnvironmentBlock("%SystemRoot%\\app.exe", L""))
                         .Append(TerminalBlock()),
                     L"", L"", L"C:\\windows\\app.exe", L"", DRIVE_UNKNOWN, L"/a \"b c\""});
    // With PreferEnvironmentPath, idListPath itself is expected to hold the environment target,
    // not the stale id list path.
    cases.push_back({"environment target preferred over the id list",
                     header(HasLinkTargetIDList | HasExpString | PreferEnvironmentPath)
                         .Append(IdListOf(L"C:\\KvOld\\x.exe"))
                         .Append(EnvironmentBlock("", L"%SystemDrive%\\KvNew\\x.exe")),
                     L"C:\\KvNew\\x.exe", L"", L"C:\\KvNew\\x.exe", L"", DRIVE_UNKNOWN});
    // Writers may put other blocks first; path tracking off changes nothing.
    LinkBytes console;
    // A 12-byte block: a size of 0xC, a signature that is not the environment block's, and one
    // DWORD of data. The reader must step over it by its size.
    console.Dword(0xC).Dword(0xA0000004).Dword(1252);
    cases.push_back({"environment block after another block",
                     header(HasExpString | DisableLinkPathTracking).Append(console).Append(
                         EnvironmentBlock("", L"C:\\Kv\\later.exe")),
                     L"", L"", L"C:\\Kv\\later.exe", L"", DRIVE_UNKNOWN});
    // With no flags set, every field stays empty and the drive type stays unknown.
    cases.push_back({"nothing but the header", header(0), L"", L"", L"", L"", DRIVE_UNKNOWN});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CShellLinkInfo info = Read(c.link);
        EXPECT_TRUE(EqualsNoCase(info.idListPath, c.idList)) << ToUtf8(info.idListPath);
        EXPECT_EQ(info.linkInfoPath, c.linkInfo);
        EXPECT_TRUE(EqualsNoCase(info.environmentTarget, c.environment)) << ToUtf8(info.environmentTarget);
        EXPECT_EQ(info.volumeLabel, c.label);
        EXPECT_EQ(info.driveType, c.driveType);
        EXPECT_EQ(info.arguments, c.arguments);
    }
}

TEST(ShellLinkReader, RefusesTruncatedAndCorruptedFiles)
{
    // These messages must match the reader's exception text exactly.
    const std::wstring readFailed = L"failed to read expected block";
    const std::wstring badHeader = L"header sanity check failed";
    const std::wstring badSize = L"invalid structure size";
    const std::wstring badBlock = L"data block sanity check failed";
    // Both lambdas take the link by value, so each case damages its own copy and good stays
    // intact.
    auto corrupt = [](LinkBytes link, size_t at, BYTE value) {
        link.bytes[at] = value;
        return link;
    };
    auto cut = [](LinkBytes link, size_t size) {
        link.bytes.resize(size);
        return link;
    };
    LinkInfoFields info;
    info.localPath = "C:\\x.exe";
    // good itself must parse without error, which the last check confirms.
    const LinkBytes good = LinkHeader(HasLinkTargetIDList | HasLinkInfo | HasExpString)
                               .Append(IdListOf(L"C:\\KvGone\\x.exe"))
                               .Append(LinkInfo(info))
                               .Append(EnvironmentBlock("C:\\x.exe", L""));
    // A LinkInfo size of 0xFFFFFFF0 followed by only 40 bytes.
    LinkBytes hugeInfo = LinkHeader(HasLinkInfo);
    hugeInfo.Dword(0xFFFFFFF0).Zeros(40);
    LinkBytes offsetOutside = LinkHeader(HasLinkInfo).Append(LinkInfo(info));
    // The header is 76 (0x4C) bytes, so LinkInfo starts at 0x4C and this field lies 16 bytes into
    // it.
    offsetOutside.PatchDword(0x4C + 16, 0x7FFF0000); // LocalBasePathOffset
    LinkBytes shortBlock = LinkHeader(HasExpString);
    // A block size of 6 is smaller than the 8 bytes its own size and signature take.
    shortBlock.Dword(6).Dword(0);
    LinkBytes wrongSize = LinkHeader(HasExpString).Append(EnvironmentBlock("", L"C:\\x.exe"));
    // 0x310 is 784, 4 short of the 788 bytes the environment block has.
    wrongSize.PatchDword(0x4C, 0x310);
    LinkBytes longString = LinkHeader(HasName | IsUnicode | HasExpString);
    // The name claims 500 characters, but only "short" and its terminator follow.
    longString.Word(500).Unicode(L"short");

    struct Case {
        const char* name;
        LinkBytes link;
        std::wstring message;
    } cases[] = {
        {"empty file", LinkBytes(), readFailed},
        {"header cut short", cut(good, 40), readFailed},
        {"header size", corrupt(good, 0, 0x4D), badHeader},
        {"class id", corrupt(good, 4 + 15, 0x47), badHeader},
        {"first reserved field", corrupt(good, 66, 1), badHeader},
        {"second reserved field", corrupt(good, 70, 1), badHeader},
        {"third reserved field", corrupt(good, 75, 1), badHeader},
        {"id list longer than the file", cut(good, 0x4C + 10), badSize},
        {"link information longer than the file", hugeInfo, badSize},
        {"link information offset outside it", offsetOutside, badSize},
        {"string longer than the file", longString, readFailed},
        {"no extra data at all", LinkHeader(HasExpString), readFailed},
        {"terminal block instead of the environment", LinkHeader(HasExpString).Append(TerminalBlock()), badBlock},
        {"block too small for its header", shortBlock, badBlock},
        {"environment block of the wrong size", wrongSize, badBlock},
        {"environment block cut short", cut(good, good.Size() - 100), readFailed},
    };
    // ReadFailure returns "" when reading succeeds, so a case the reader accepts fails against its
    // expected message.
    for (const Case& c : cases)
        EXPECT_EQ(ReadFailure(c.link), c.message) << c.name;
    EXPECT_EQ(ReadFailure(good), L"");
}

TEST(ShellLinkReader, AnIdListWhoseItemsOverrunItsBlockIsNeverHandedToTheShell)
{
    LinkInfoFields info;
    info.localPath = "C:\\Kv\\fallback.exe";
    // List size 6, then an item of size 0x200, then two more words. The reader must drop the id
    // list, leave idListPath empty and fall back to the LinkInfo path.
    LinkBytes link = LinkHeader(HasLinkTargetIDList | HasLinkInfo);
    // One item claims 0x200 bytes inside a 6-byte list.
    link.Word(6).Word(0x200).Word(0).Word(0).Append(LinkInfo(info));
    CShellLinkInfo read = Read(link);
    EXPECT_EQ(read.idListPath, L"");
    EXPECT_EQ(read.Target(), L"C:\\Kv\\fallback.exe");
}

namespace {

// A stream that cannot tell its position.
class CBrokenStream : public IStream {
public:
    // Lives on the stack, so AddRef and Release do no counting and always return 1.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_FAIL; }
    // Seek is the failing call whose STG_E_INVALIDFUNCTION the test expects to find in the
    // exception.
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return STG_E_INVALIDFUNCTION; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_FAIL; }
};

} // namespace

// The reader must turn the stream's failure into a CErrorCodeException carrying that HRESULT, not
// a generic error.
TEST(ShellLinkReader, StreamErrorsCarryTheStreamsCode)
{
    CBrokenStream stream;
    CShellLinkInfo info;
    try {
        ReadShellLink(&stream, info);
        FAIL() << "no exception";
    } catch (const CErrorCodeException& e) {
        EXPECT_EQ(e.Code(), DWORD(STG_E_INVALIDFUNCTION));
        EXPECT_EQ(e.Kind(), ERRKIND_HRESULT);
    }
}
