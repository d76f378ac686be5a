/*
 * Checks the registry-file writer returned by CreateRegFile by writing records through IRegFile
 * and comparing the resulting UTF-16 text exactly. It also checks CRegFileReader, both by reading
 * back what the writer produced and by refusing texts in forms the writer does not produce. The
 * fixture's Write helper creates the file, lets a callback write records, and releases the file at
 * the end of an inner scope. Only then does it read the text back, so every expectation sees the
 * whole file. Transactions are exercised through BeginTransaction and TransactionFile, whose text
 * reaches the parent file only on Commit.
 */
#include "backup/RegFile.h"
#include "backup/RegFileReader.h"
#include "base/Text.h"
#include "base/LoggingExceptions.h"
#include "registry/NtRegPath.h"
#include "BackupTestSupport.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <functional>

namespace {

// Byte-order mark and version line. Every expected text begins with it, even when no record
// follows, as in the uncommitted transaction case.
const std::wstring kStart = L"\xFEFFWindows Registry Editor Version 5.00\r\n";

// Takes ints so that character literals and zeros can be mixed in one list; each value is
// truncated to a byte.
std::vector<BYTE> Bytes(std::initializer_list<int> list)
{
    std::vector<BYTE> out;
    for (int b : list)
        out.push_back(static_cast<BYTE>(b));
    return out;
}

// Bytes 0, 1, 2 and so on, wrapping after 255 through the cast; Sequence(33) ends with 0x20.
std::vector<BYTE> Sequence(size_t count)
{
    std::vector<BYTE> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<BYTE>(i);
    return out;
}

// One expectation of the byte-for-byte test: a trace label, the writing steps, and the expected
// text that follows kStart.
struct FormatCase {
    const char* what;
    std::function<void(IRegFile&)> write;
    std::wstring body; // what follows the first line
};

class RegFileTest : public ::testing::Test {
protected:
    // Every call writes the same out.reg, so the cases rely on creation replacing the previous
    // case's file.
    std::wstring Write(const std::function<void(IRegFile&)>& write)
    {
        std::wstring path = dir.Path() + L"\\out.reg";
        {
            // With true, a failed creation throws instead of returning null, as
            // CreateRegFileFailsAsAsked shows; the inner scope releases the file before
            // ReadUtf16File opens it.
            TRefPtr<IRegFile> file = CreateRegFile(path, true);
            write(*file);
        }
        return ReadUtf16File(path);
    }

    ScratchDir dir{L"RegFile"};
};

} // namespace

TEST_F(RegFileTest, WritesRecordsByteForByte)
{
    // "C:" in UTF-16 with its terminating nul, six bytes in all. The writer puts it out as hex(1)
    // like any other type, never as a quoted string.
    auto sz = Bytes({'C', 0, ':', 0, 0, 0});
    auto seq33 = Sequence(33);
    auto seq64 = Sequence(64);
    // Value lines take the form name=hex(type): followed by three blanks and comma-separated
    // bytes. A line holds 32 bytes, and a longer value continues with a comma, a backslash, CRLF
    // and an indent of three blanks.
    const FormatCase cases[] = {
        {"a value after its key header",
         [&](IRegFile& f) {
             f.SetKey(L"HKEY_CURRENT_USER\\Software\\A");
             f.AddValue(L"Path", REG_SZ, sz.data(), 6);
         },
         L"\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n\"Path\"=hex(1):   43,00,3a,00,00,00\r\n"},
        {"the same key in another case writes one header",
         [&](IRegFile& f) {
             f.SetKey(L"HKEY_CURRENT_USER\\Software\\A");
             // Key comparison ignores case, and the header keeps the spelling of the first SetKey.
             f.SetKey(L"hkey_current_user\\SOFTWARE\\a");
         },
         L"\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n"},
        {"trailing backslashes are dropped",
         [&](IRegFile& f) {
             // Once the trailing backslashes are cut, the second path equals the first, so no
             // second header is written.
             f.SetKey(L"HKEY_CURRENT_USER\\Software\\A\\\\");
             f.SetKey(L"HKEY_CURRENT_USER\\Software\\A");
         },
         L"\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n"},
        {"33 bytes make two lines",
         [&](IRegFile& f) {
             f.SetKey(L"HKEY_CURRENT_USER\\K");
             f.AddValue(L"b", REG_BINARY, seq33.data(), 33);
         },
         L"\r\n[HKEY_CURRENT_USER\\K]\r\n\"b\"=hex(3):   00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,"
         L"13,14,15,16,17,18,19,1a,1b,1c,1d,1e,1f,\\\r\n   20\r\n"},
        {"64 bytes make two full lines",
         [&](IRegFile& f) {
             f.SetKey(L"HKEY_CURRENT_USER\\K");
             // Exactly 64 bytes fill two lines. The last byte has no comma and no continuation
             // after it.
             f.AddValue(L"b", REG_BINARY, seq64.data(), 64);
         },
         L"\r\n[HKEY_CURRENT_USER\\K]\r\n\"b\"=hex(3):   00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,"
         L"13,14,15,16,17,18,19,1a,1b,1c,1d,1e,1f,\\\r\n   20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,2f,30,31,32,"
         L"33,34,35,36,37,38,39,3a,3b,3c,3d,3e,3f\r\n"},
        {"the default value is @, a value without data ends at the colon, types are lower-case hex",
         [&](IRegFile& f) {
             f.SetKey(L"HKEY_CURRENT_USER\\K");
             // REG_QWORD is 11, so its type reads hex(b); an empty name stands for the default
             // value and is written as @.
             f.AddValue(L"", REG_QWORD, nullptr, 0);
             f.AddValue(L"t", 0x12345, nullptr, 0);
         },
         L"\r\n[HKEY_CURRENT_USER\\K]\r\n@=hex(b):\r\n\"t\"=hex(12345):\r\n"},
        {"backslashes and quotes in names are escaped",
         [&](IRegFile& f) {
             f.SetKey(L"HKEY_CURRENT_USER\\K");
             f.AddValue(L"a\\b\"c", REG_NONE, nullptr, 0);
             // Each backslash and quote in a name gets a backslash before it, in value lines and
             // deletion lines alike.
             f.DeleteValue(L"x\\\"");
         },
         L"\r\n[HKEY_CURRENT_USER\\K]\r\n\"a\\\\b\\\"c\"=hex(0):\r\n\"x\\\\\\\"\"=-\r\n"},
        {"key and value deletions",
         [&](IRegFile& f) {
             f.SetKey(L"HKEY_CURRENT_USER\\K");
             f.DeleteValue(L"");
             // A name starting with a minus is quoted like any other; only the =- after it marks
             // the deletion.
             f.DeleteValue(L"-12");
             // Deleting the current key, trailing backslash and all, clears it. The next SetKey of
             // the same path therefore writes a fresh header after the [-...] line.
             f.DeleteKey(L"HKEY_CURRENT_USER\\K\\");
             f.SetKey(L"HKEY_CURRENT_USER\\K");
         },
         L"\r\n[HKEY_CURRENT_USER\\K]\r\n@=-\r\n\"-12\"=-\r\n\r\n[-HKEY_CURRENT_USER\\K]\r\n"
         L"\r\n[HKEY_CURRENT_USER\\K]\r\n"},
        {"a transaction released without Commit leaves nothing",
         [&](IRegFile& f) {
             // Records written through the transaction's file are held by the transaction.
             // Releasing it without Commit discards them, so the file holds only kStart.
             TRefPtr<IRegFileTrans> t = f.BeginTransaction();
             TRefPtr<IRegFile> tf = TransactionFile(t.get());
             tf->SetKey(L"HKEY_CURRENT_USER\\K");
             tf->AddValue(L"v", REG_SZ, sz.data(), 6);
         },
         L""},
        {"a committed transaction hands over its text and its current key",
         [&](IRegFile& f) {
             TRefPtr<IRegFileTrans> t = f.BeginTransaction();
             TRefPtr<IRegFile> tf = TransactionFile(t.get());
             tf->SetKey(L"HKEY_CURRENT_USER\\K");
             // Commit appends the held text to the parent, passes on K as the parent's current
             // key, and empties the transaction.
             t->Commit();
             t->Commit(); // empty now: nothing more
             // Compared without case, this equals the handed-over K. So no header is written, and
             // z is deleted under K.
             f.SetKey(L"HKEY_CURRENT_USER\\k"); // the parent's key is K now
             f.DeleteValue(L"z");
         },
         L"\r\n[HKEY_CURRENT_USER\\K]\r\n\"z\"=-\r\n"},
    };
    // SCOPED_TRACE labels any failure with the case's description.
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Write(c.write), kStart + c.body);
    }
}

TEST_F(RegFileTest, ValueOperationsNeedACurrentKey)
{
    // Value operations with no current key throw before anything is written. DeleteKey of the
    // current key leaves no key, and only a new SetKey makes AddValue work again.
    std::wstring text = Write([](IRegFile& f) {
        BYTE b = 1;
        try {
            f.AddValue(L"v", REG_BINARY, &b, 1);
            ADD_FAILURE() << "AddValue without a key";
        } catch (const CBaseLoggingException& e) {
            EXPECT_EQ(e.Message(), L"no key set to which to add value");
        }
        f.SetKey(L"HKEY_CURRENT_USER\\K");
        f.DeleteKey(L"HKEY_CURRENT_USER\\K");
        EXPECT_THROW(f.AddValue(L"v", REG_BINARY, &b, 1), CBaseLoggingException);
        try {
            f.DeleteValue(L"v");
            ADD_FAILURE() << "DeleteValue without a key";
        } catch (const CBaseLoggingException& e) {
            EXPECT_EQ(e.Message(), L"no key set from which to remove value");
        }
        f.SetKey(L"HKEY_CURRENT_USER\\K");
        f.AddValue(L"v", REG_BINARY, &b, 1);
    });
    EXPECT_EQ(text, kStart + L"\r\n[HKEY_CURRENT_USER\\K]\r\n\r\n[-HKEY_CURRENT_USER\\K]\r\n"
                             L"\r\n[HKEY_CURRENT_USER\\K]\r\n\"v\"=hex(3):   01\r\n");
}

TEST_F(RegFileTest, NamesTheFileCannotCarryAreRefusedBeforeAnythingIsWritten)
{
    // Names with an embedded nul, a CRLF or a lone LF are refused with the Win32
    // ERROR_INVALID_NAME. The expected text proves that nothing of them reached the file.
    std::wstring text = Write([](IRegFile& f) {
        f.SetKey(L"HKEY_CURRENT_USER\\K");
        for (std::wstring name : {std::wstring(L"a\0b", 3), std::wstring(L"line\r\nbreak"), std::wstring(L"lf\n")}) {
            try {
                f.AddValue(name, REG_NONE, nullptr, 0);
                ADD_FAILURE() << "name accepted";
            } catch (const CErrorCodeException& e) {
                EXPECT_EQ(e.Code(), DWORD(ERROR_INVALID_NAME));
                EXPECT_EQ(e.Kind(), ERRKIND_WIN32);
            }
        }
        // The length of 22 keeps the embedded nul after N. The refused SetKey writes no header.
        EXPECT_THROW(f.SetKey(std::wstring(L"HKEY_CURRENT_USER\\N\0ul", 22)), CErrorCodeException);
    });
    EXPECT_EQ(text, kStart + L"\r\n[HKEY_CURRENT_USER\\K]\r\n");
}

TEST_F(RegFileTest, ExportValueCopiesTypeAndRawBytesAndFailsOnAMissingValue)
{
    // ExportValue reads a value from an open key and writes its type and raw bytes unchanged.
    ScratchKey scratch(L"RegFileExport");
    std::vector<BYTE> big = Sequence(5000); // more than the first read's buffer
    scratch.SetRaw(L"", L"big", REG_BINARY, big.data(), static_cast<DWORD>(big.size()));
    BYTE odd[] = {'a', 0, 'b'};
    // Three bytes typed REG_SZ: an odd length with no terminating nul, which must come back
    // exactly.
    scratch.SetRaw(L"", L"odd", REG_SZ, odd, 3);
    CNtRegKey key;
    CNtRegPath(scratch.FullPath()).OpenKey(key);

    std::wstring path = dir.Path() + L"\\export.reg";
    {
        TRefPtr<IRegFile> file = CreateRegFile(path, true);
        file->SetKey(scratch.FullPath());
        file->ExportValue(key, L"big");
        file->ExportValue(key, L"odd");
        try {
            // The missing value surfaces as the NT status of the failed read, not as a Win32 code.
            file->ExportValue(key, L"missing");
            ADD_FAILURE() << "missing value exported";
        } catch (const CErrorCodeException& e) {
            EXPECT_EQ(e.Code(), DWORD(STATUS_OBJECT_NAME_NOT_FOUND));
            EXPECT_EQ(e.Kind(), ERRKIND_NTSTATUS);
        }
    }
    // Record 0 is the key header; records 1 and 2 are the exported values.
    auto records = CRegFileReader::ReadFile(path);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].name, L"big");
    EXPECT_EQ(records[1].type, DWORD(REG_BINARY));
    EXPECT_EQ(records[1].data, big);
    EXPECT_EQ(records[2].data, (std::vector<BYTE>{'a', 0, 'b'}));
}

TEST_F(RegFileTest, CreateRegFileFailsAsAsked)
{
    // The parent folder does not exist, so creation fails. The flag chooses between a null result
    // and a thrown ERROR_PATH_NOT_FOUND.
    std::wstring bad = dir.Path() + L"\\no such folder\\x.reg";
    EXPECT_FALSE(CreateRegFile(bad, false));
    try {
        CreateRegFile(bad, true);
        ADD_FAILURE() << "no exception";
    } catch (const CErrorCodeException& e) {
        EXPECT_EQ(e.Code(), DWORD(ERROR_PATH_NOT_FOUND));
        EXPECT_EQ(e.Kind(), ERRKIND_WIN32);
    }
}

TEST_F(RegFileTest, TheReaderGivesBackWhatTheWriterWrote)
{
    std::vector<BYTE> data = Sequence(100);
    std::wstring path = dir.Path() + L"\\round.reg";
    {
        TRefPtr<IRegFile> f = CreateRegFile(path, true);
        // Blanks, a closing bracket inside the path and a trailing blank must all survive the
        // brackets of the header line.
        f->SetKey(L"HKEY_CURRENT_USER\\A b ]\\C ");
        f->AddValue(L"", REG_SZ, nullptr, 0);
        // Quotes, a backslash and an equals sign in the name, an unnamed type, and 100 bytes
        // spread over four lines of at most 32.
        f->AddValue(L"q\"u\\o=te\"", 0x12345, data.data(), 100);
        // A lone high surrogate is not valid text, yet the name still reaches the reader
        // unchanged.
        f->AddValue(L"\xD800 lone", REG_BINARY, data.data(), 1);
        f->DeleteValue(L"-7");
        f->DeleteKey(L"HKEY_CURRENT_USER\\Gone");
    }
    auto r = CRegFileReader::ReadFile(path);
    // One header, three values, one value deletion and one key deletion. Each value carries the
    // path of the header before it.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].kind, RegFileRecord::KeyHeader);
    EXPECT_EQ(r[0].keyPath, L"HKEY_CURRENT_USER\\A b ]\\C ");
    EXPECT_EQ(r[1].kind, RegFileRecord::Value);
    EXPECT_EQ(r[1].name, L"");
    EXPECT_TRUE(r[1].data.empty());
    EXPECT_EQ(r[2].name, L"q\"u\\o=te\"");
    EXPECT_EQ(r[2].type, 0x12345u);
    EXPECT_EQ(r[2].data, data);
    EXPECT_EQ(r[2].keyPath, r[0].keyPath);
    EXPECT_EQ(r[3].name, L"\xD800 lone");
    EXPECT_EQ(r[4].kind, RegFileRecord::ValueDeletion);
    EXPECT_EQ(r[4].name, L"-7");
    EXPECT_EQ(r[5].kind, RegFileRecord::KeyDeletion);
    EXPECT_EQ(r[5].keyPath, L"HKEY_CURRENT_USER\\Gone");
}

TEST_F(RegFileTest, TheReaderRefusesWhatTheWriterNeverWrites)
{
    // The version line without its byte-order mark; each refused body below is appended to it.
    const std::wstring header = L"Windows Registry Editor Version 5.00\r\n";
    // In order: the REGEDIT4 header, the string and dword value forms, a value before any key, an
    // unclosed bracket, a bad hex digit, a continuation at the end of the text, an escape the
    // writer never produces, and a comment line.
    const wchar_t* refused[] = {
        L"REGEDIT4\r\n",
        L"\r\n[HKEY_CURRENT_USER\\K]\r\n\"v\"=\"text\"\r\n",
        L"\r\n[HKEY_CURRENT_USER\\K]\r\n\"v\"=dword:00000001\r\n",
        L"\r\n\"v\"=hex(1):00\r\n",
        L"\r\n[HKEY_CURRENT_USER\\K\r\n",
        L"\r\n[HKEY_CURRENT_USER\\K]\r\n\"v\"=hex(3):   0g\r\n",
        L"\r\n[HKEY_CURRENT_USER\\K]\r\n\"v\"=hex(3):   01,\\\r\n",
        L"\r\n[HKEY_CURRENT_USER\\K]\r\n\"v\\n\"=hex(3):\r\n",
        L"\r\n[HKEY_CURRENT_USER\\K]\r\n; comment\r\n",
    };
    for (const wchar_t* body : refused) {
        SCOPED_TRACE(ToUtf8(body));
        // The REGEDIT4 text stands alone, since it takes the place of the header rather than
        // following it.
        std::wstring text = std::wstring(body).rfind(L"REGEDIT", 0) == 0 ? body : header + body;
        EXPECT_THROW(CRegFileReader::Parse(text), CMessageException);
    }
}
