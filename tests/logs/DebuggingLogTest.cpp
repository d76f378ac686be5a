/*
 * Drives the debugging log writer through its open, batch and message calls, then reads the
 * resulting packet file back as unregistered packets to check record classes, ids, types, texts
 * and header properties. Records are written by a separate thread, so every test queues
 * CloseDebuggingLog before ReadLog, which waits until the writer lets go of the file. The text
 * formatter is checked on the same kind of file, including a copy with one damaged byte.
 */
#include "logs/DebuggingLog.h"
#include "logs/DebuggingLogReader.h"
#include "base/LoggingExceptions.h"
#include "resources/FileStream.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// One record as read back: its packet class name and the fields the tests compare.
struct Written {
    std::wstring className;
    int32_t batchId;
    int32_t messageId;
    int32_t type;
    std::wstring text;
    uint32_t code;
};

// Copies at most sizeof(T) bytes of the named field into a zeroed T, so a missing field gives 0
// and a shorter field leaves the high bytes zero.
template <class T>
T FieldAs(const PacketFieldMap& f, const wchar_t* name)
{
    T v{};
    auto it = f.find(name);
    if (it != f.end())
        std::memcpy(&v, it->second.data(), std::min(sizeof v, it->second.size()));
    return v;
}

// Reads back what the writer thread wrote. The close must have been queued
// first; the thread ends by itself, so wait until the file can be opened
// for writing (it is shared for reading only while open).
std::vector<Written> ReadLog(const std::wstring& path, PacketProperties* properties = nullptr)
{
    // Up to 200 tries 25 ms apart, about five seconds in all; an exclusive write open succeeds
    // only once the writer has closed the file, and reading goes ahead even if it never does.
    for (int i = 0; i < 200; ++i) {
        HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
            break;
        }
        ::Sleep(25);
    }
    CPacketFile file;
    TRefPtr<IStream> stream = CFileStream::Open(path, CFileStream::ReadOnly);
    file.OpenRead(stream.get());
    std::vector<Written> out;
    // No creators are registered, so each packet comes back as CPacketUnregistered holding raw
    // field bytes.
    while (TRefPtr<CPacket> p = file.ReadPacket()) {
        auto* u = dynamic_cast<CPacketUnregistered*>(p.get());
        const PacketFieldMap& f = u->Fields;
        // Message text is stored as UTF-16 bytes, so its length in characters is half the byte
        // count.
        auto text = f.count(L"Message") ? f.at(L"Message") : std::vector<uint8_t>{};
        out.push_back({u->ClassName(), FieldAs<int32_t>(f, L"Batch Id"), FieldAs<int32_t>(f, L"Message Id"),
                       FieldAs<int32_t>(f, L"Message Type"),
                       std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size() / 2),
                       FieldAs<uint32_t>(f, L"Error Code")});
    }
    if (properties)
        *properties = file.Properties();
    return out;
}

class DebuggingLogTest : public ::testing::Test {
protected:
    ScratchDir dir{L"DebuggingLog"};
    std::wstring path = dir.Path() + L"\\debug.log";
    // Closing in TearDown keeps a test that fails early from leaving the writer open for the next
    // one.
    void TearDown() override { CloseDebuggingLog(); }
};

} // namespace

TEST_F(DebuggingLogTest, WritesBatchesAndMessagesInOrderWithTheirIds)
{
    ASSERT_TRUE(OpenDebuggingLog({{L"AppName", L"Kelvane"}, {L"ContentType", L"mine"}}, path));
    LogBatchPtr scan = CreateLogBatch(nullptr, L"Registry Scan");
    LogBatchPtr fonts = CreateLogBatch(scan.get(), L"Font Scanner");
    LogInfo(fonts.get(), L"recursing in");
    LogFailure(scan.get(), L"export failed");
    LogNtError(fonts.get(), L"NtOpenKey", static_cast<NTSTATUS>(0xC0000034));
    // The null batch swallows everything: a batch created under it is the null batch itself, and
    // nothing logged to it is written.
    LogBatchPtr null = GetNullBatch();
    LogBatchPtr underNull = CreateLogBatch(null.get(), L"never written");
    EXPECT_EQ(underNull.get(), null.get());
    LogInfo(null.get(), L"never written either");
    for (int i = 0; i < 500; ++i)
        LogInfo(scan.get(), L"bulk");
    CloseDebuggingLog(); // queued behind every record posted above

    PacketProperties properties;
    std::vector<Written> log = ReadLog(path, &properties);
    // Two batches, plus the info, failure and NT error records, plus 500 bulk records, give 505;
    // the null batch adds none.
    ASSERT_EQ(log.size(), 505u);
    EXPECT_EQ(log[0].className, L"Log Batch");
    EXPECT_EQ(log[0].batchId, 0); // under the root, which is never written
    EXPECT_EQ(log[0].type, LOGMSG_BATCH);
    EXPECT_EQ(log[0].text, L"Registry Scan");
    // A record's batch id is the message id of the batch it was logged under, which links the
    // records into a tree.
    EXPECT_EQ(log[1].batchId, log[0].messageId);
    EXPECT_EQ(log[2].className, L"Log Message");
    EXPECT_EQ(log[2].batchId, log[1].messageId);
    EXPECT_EQ(log[2].type, LOGMSG_INFO);
    EXPECT_EQ(log[3].type, LOGMSG_FAILURE);
    EXPECT_EQ(log[4].className, L"NT Error Msg");
    EXPECT_EQ(log[4].type, LOGMSG_ERROR);
    EXPECT_EQ(log[4].code, 0xC0000034u);
    EXPECT_EQ(log[4].text.rfind(L"NtOpenKey failed: ", 0), 0u);
    EXPECT_GT(log[4].text.size(), std::wstring(L"NtOpenKey failed: ").size()); // never an empty reason
    // Message ids rise strictly across all records, so the order in the file is the order of
    // posting.
    for (size_t i = 1; i < log.size(); ++i)
        EXPECT_GT(log[i].messageId, log[i - 1].messageId);

    // Header: caller properties, then the content type and version, which win.
    ASSERT_EQ(properties.size(), 3u);
    EXPECT_EQ(properties[0], (std::pair<std::wstring, std::wstring>{L"AppName", L"Kelvane"}));
    // The caller's ContentType value "mine" is replaced.
    EXPECT_EQ(properties[1], (std::pair<std::wstring, std::wstring>{L"ContentType", L"Debugging Log"}));
    EXPECT_EQ(properties[2], (std::pair<std::wstring, std::wstring>{L"ContentVersion", L"1.0"}));
}

TEST_F(DebuggingLogTest, ExceptionsWriteThemselvesWithAndWithoutContext)
{
    ASSERT_TRUE(OpenDebuggingLog({}, path));
    LogBatchPtr batch = CreateLogBatch(nullptr, L"Exporting Reg Key");
    LogExceptionToBatch(batch.get(), CBaseLoggingException(L"bad thing"), L"while exporting");
    LogExceptionToBatch(batch.get(), CBaseLoggingException(L"bad thing"));
    // Logged without a batch, so it is not written; the four records are the batch and the other
    // three exceptions.
    LogExceptionToBatch(nullptr, CBaseLoggingException(L"nobody hears"));
    try {
        throw CErrorCodeException(5, ERRKIND_WIN32);
    } catch (...) {
        // It is given no exception object, so it is called inside the catch block; the Win32 code
        // 5 shows in the text after the method name, in eight hex digits.
        LogCaughtException(batch.get(), L"Run");
    }
    CloseDebuggingLog();

    std::vector<Written> log = ReadLog(path);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1].text, L"while exporting (bad thing)");
    EXPECT_EQ(log[1].type, LOGMSG_ERROR);
    EXPECT_EQ(log[2].text, L"bad thing");
    EXPECT_EQ(log[3].text.rfind(L"exception caught in Run: Win32 error 0x00000005: ", 0), 0u) << log[3].text;
}

TEST_F(DebuggingLogTest, ReplacesAnExistingFileAndStopsWritingAfterClose)
{
    // A 10000-byte file is in place first; since only one record comes back, opening replaces the
    // file rather than appending to it.
    dir.CreateFile(L"debug.log", std::string(10000, 'x'));
    ASSERT_TRUE(OpenDebuggingLog({}, path));
    LogBatchPtr batch = CreateLogBatch(nullptr, L"first");
    CloseDebuggingLog();
    LogInfo(batch.get(), L"after close"); // goes to a fresh log without a file
    std::vector<Written> log = ReadLog(path);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, L"first");
}

TEST_F(DebuggingLogTest, AnUncreatableFileFailsCleanly)
{
    // A missing folder makes the open throw CErrorCodeException; the next line shows that logging
    // still works afterwards.
    EXPECT_THROW(OpenDebuggingLog({}, dir.Path() + L"\\no such folder\\debug.log"), CErrorCodeException);
    LogInfo(GetRootBatch().get(), L"still fine"); // logging goes on without a file
}

TEST_F(DebuggingLogTest, ReaderPrintsAnIndentedTree)
{
    ASSERT_TRUE(OpenDebuggingLog({{L"AppName", L"Kelvane"}}, path));
    LogBatchPtr scan = CreateLogBatch(nullptr, L"Registry Scan");
    LogBatchPtr fonts = CreateLogBatch(scan.get(), L"Font Scanner");
    LogInfo(fonts.get(), L"recursing in");
    Log32BitError(scan.get(), L"RegQueryInfoKey failed", 5);
    CloseDebuggingLog();
    // The result is dropped; ReadLog is called only for its wait.
    ReadLog(path); // waits for the writer to finish

    // Header properties come first, one per line, then a blank line, then the batch tree with two
    // spaces of indent per level and tags for info and error records.
    std::wstring text = FormatDebuggingLogFile(path);
    EXPECT_EQ(text, L"AppName: Kelvane\r\nContentType: Debugging Log\r\nContentVersion: 1.0\r\n\r\n"
                    L"Registry Scan\r\n"
                    L"  Font Scanner\r\n"
                    L"    [info] recursing in\r\n"
                    L"  [error 0x00000005] RegQueryInfoKey failed\r\n");

    // A damaged file shows what could be read and why reading stopped.
    std::string bytes = ReadFileBytes(path);
    uint32_t headerLength;
    std::memcpy(&headerLength, bytes.data() + 4, 4);
    // The header's length word is at offset 4; the expression rounds 16 + length + 8 up to a
    // multiple of 16, the record size the packet file tests show, then adds the next record's
    // 16-byte prefix. For a 16-byte header, (16 + 24 + 15) / 16 * 16 = 48, so description is 64.
    size_t description = 16 + (headerLength + 24 + 15) / 16 * 16;
    // Offset +3 is the top byte of a little-endian word, so 0x7F makes the length far larger than
    // the file.
    bytes[description + 16 + 8 + 3] = '\x7F'; // the first class description's name length
    std::wstring damaged = dir.CreateFile(L"damaged.log", bytes);
    std::wstring shown = FormatDebuggingLogFile(damaged);
    // The formatter does not throw; it appends the reason reading stopped to whatever it managed
    // to read.
    EXPECT_NE(shown.find(L"(reading stopped at a damaged record: Something)"), std::wstring::npos) << shown;
}
