/*
 * Points the debugging log at a file in a scratch folder for the object's lifetime and reads it
 * back as messages. The writer runs on its own thread, so Messages logs a numbered marker and
 * rereads the whole file until that marker appears, returning only what came before it. The
 * destructor closes the log and waits until the file opens exclusively before the folder is
 * removed.
 */
#include "common/LogCapture.h"
#include "logs/DebuggingLog.h"
#include "resources/FileStream.h"
#include "resources/PacketFile.h"
#include <gtest/gtest.h>
#include <cstring>

LogCapture::LogCapture() : m_dir(L"DebugLogCapture"), m_file(m_dir.Path() + L"\\debug.log")
{
    OpenDebuggingLog({}, m_file);
}

LogCapture::~LogCapture()
{
    CloseDebuggingLog();
    // The writer closes the file on its own thread: wait for it before the
    // scratch folder goes.
    for (int i = 0; i < 200; ++i) {
        // Share mode 0 succeeds only once nothing else holds the file; up to 200 tries of 25 ms,
        // about five seconds.
        UniqueHandle h(::CreateFileW(m_file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (h)
            break;
        ::Sleep(25);
    }
}

namespace {

std::vector<LoggedMessage> ReadLog(const std::wstring& file)
{
    std::vector<LoggedMessage> messages;
    CPacketFile reader;
    reader.OpenRead(CFileStream::Open(file, CFileStream::ReadOnly).get());
    while (TRefPtr<CPacket> packet = reader.ReadPacket()) {
        // Only packets of the unregistered kind carry the named fields read here; other packets
        // are skipped.
        auto* fields = dynamic_cast<CPacketUnregistered*>(packet.get());
        if (!fields)
            continue;
        LoggedMessage m;
        m.className = fields->ClassName();
        auto text = fields->Fields.find(L"Message");
        if (text != fields->Fields.end())
            m.text.assign(reinterpret_cast<const wchar_t*>(text->second.data()),
                          text->second.size() / sizeof(wchar_t));
        auto type = fields->Fields.find(L"Message Type");
        // The type is copied only when the field holds exactly its four bytes; otherwise it stays
        // 0.
        if (type != fields->Fields.end() && type->second.size() == sizeof m.type)
            std::memcpy(&m.type, type->second.data(), sizeof m.type);
        messages.push_back(std::move(m));
    }
    return messages;
}

} // namespace

std::vector<LoggedMessage> LogCapture::Messages()
{
    // The counter gives each call its own marker text.
    std::wstring marker = L"end of messages " + std::to_wstring(++m_markers);
    LogInfo(GetRootBatch().get(), marker);
    for (int i = 0; i < 400; ++i) {
        std::vector<LoggedMessage> messages = ReadLog(m_file);
        for (size_t n = 0; n < messages.size(); ++n)
            if (messages[n].text == marker) {
                // Drops the marker and everything after it.
                messages.resize(n);
                return messages;
            }
        ::Sleep(25);
    }
    // After 400 rereads at 25 ms, about ten seconds, the test fails and gets an empty list.
    ADD_FAILURE() << "the debugging log did not catch up";
    return {};
}

std::vector<std::wstring> LogCapture::Texts(uint32_t type)
{
    std::vector<std::wstring> texts;
    for (const LoggedMessage& m : Messages())
        if (m.type == type && m.className != L"Log Batch")
            texts.push_back(m.text);
    return texts;
}
