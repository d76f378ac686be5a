/*
 * Reads packets from a packet stream, keeps those carrying both a Batch Id and a Message Id as
 * Records, and renders them as text. The header properties come first, then an indented tree in
 * which a batch record's children are the records whose Batch Id equals its Message Id. Only
 * CExceptions thrown while reading packets are caught; the records read before the error are still
 * printed, and the reason follows the tree. TreePrinter builds its child lists once in its
 * constructor and keeps a reference to the record vector, so that vector must outlive Print.
 */
#include "logs/DebuggingLogReader.h"
#include "logs/DebuggingLog.h"
#include "base/LoggingExceptions.h"
#include "base/Text.h"
#include "resources/FileStream.h"
#include <cstring>
#include <map>
#include <vector>

namespace {

struct Record {
    int32_t batchId = 0;
    int32_t messageId = 0;
    int32_t type = 0;
    // hasCode tells a missing Error Code field apart from a code of 0.
    bool hasCode = false;
    uint32_t code = 0;
    std::wstring text;
};

template <class T>
bool Field(const PacketFieldMap& fields, const wchar_t* name, T& out)
{
    auto it = fields.find(name);
    // A field shorter than T counts as absent, so memcpy never reads past the stored bytes; any
    // extra bytes are ignored.
    if (it == fields.end() || it->second.size() < sizeof(T))
        return false;
    std::memcpy(&out, it->second.data(), sizeof(T));
    return true;
}

bool ToRecord(const CPacketUnregistered& packet, Record& record)
{
    const PacketFieldMap& f = packet.Fields;
    // Records without both ids cannot be placed in the tree, so they are dropped. A missing
    // Message Type leaves the type at 0.
    if (!Field(f, L"Batch Id", record.batchId) || !Field(f, L"Message Id", record.messageId))
        return false;
    Field(f, L"Message Type", record.type);
    record.hasCode = Field(f, L"Error Code", record.code);
    auto text = f.find(L"Message");
    // The Message bytes are read as wchar_t units, and the division drops an odd trailing byte.
    if (text != f.end())
        record.text.assign(reinterpret_cast<const wchar_t*>(text->second.data()),
                           text->second.size() / sizeof(wchar_t));
    return true;
}

std::wstring Describe(const Record& r)
{
    // A batch record prints its text bare. An unknown type shows its number, e.g. type 7 gives
    // "[type 7] " plus the text.
    switch (r.type) {
    case LOGMSG_BATCH:
        return r.text;
    case LOGMSG_INFO:
        return L"[info] " + r.text;
    case LOGMSG_FAILURE:
        return L"[failure] " + r.text;
    case LOGMSG_ERROR:
        return r.hasCode ? L"[error " + Hex32(r.code) + L"] " + r.text : L"[error] " + r.text;
    default:
        return L"[type " + std::to_wstring(r.type) + L"] " + r.text;
    }
}

class TreePrinter {
public:
    // Each LOGMSG_BATCH record registers its Message Id as a batch. Each record is then filed
    // under its Batch Id when that batch exists, keeping file order within each list.
    explicit TreePrinter(const std::vector<Record>& records) : m_records(records)
    {
        std::map<int32_t, bool> batches;
        for (const Record& r : records)
            if (r.type == LOGMSG_BATCH)
                batches[r.messageId] = true;
        // Records whose batch is not in the file (the root, or a batch lost
        // to a truncated file) are shown at the top level.
        for (size_t i = 0; i < records.size(); ++i) {
            int32_t parent = batches.count(records[i].batchId) ? records[i].batchId : kTop;
            m_children[parent].push_back(i);
        }
    }

    void Print(std::wstring& out) { PrintChildren(kTop, 0, out); }

private:
    static constexpr int32_t kTop = -2;

    void PrintChildren(int32_t batch, int depth, std::wstring& out)
    {
        auto it = m_children.find(batch);
        if (it == m_children.end())
            return;
        for (size_t index : it->second) {
            const Record& r = m_records[index];
            out.append(static_cast<size_t>(depth) * 2, L' ');
            out += Describe(r);
            out += L"\r\n";
            // A batch record filed under its own id is not entered again, so it cannot recurse on
            // itself.
            if (r.type == LOGMSG_BATCH && r.messageId != batch)
                PrintChildren(r.messageId, depth + 1, out);
        }
    }

    // A reference to the caller's vector, not a copy.
    const std::vector<Record>& m_records;
    std::map<int32_t, std::vector<size_t>> m_children;
};

} // namespace

std::wstring FormatDebuggingLog(IStream* stream)
{
    CPacketFile file;
    file.OpenRead(stream);
    std::vector<Record> records;
    std::wstring stopped;
    try {
        // The loop ends when ReadPacket returns an empty pointer. Packets of other classes, and
        // records without ids, are skipped.
        while (TRefPtr<CPacket> packet = file.ReadPacket()) {
            auto* fields = dynamic_cast<CPacketUnregistered*>(packet.get());
            Record record;
            if (fields && ToRecord(*fields, record))
                records.push_back(std::move(record));
        }
    } catch (const CException& e) {
        stopped = L"(reading stopped at a damaged record: " + ExceptionText(e) + L")\r\n";
    }
    std::wstring out;
    // The properties are followed by a blank line only when there are any.
    for (const auto& [name, value] : file.Properties())
        out += name + L": " + value + L"\r\n";
    if (!file.Properties().empty())
        out += L"\r\n";
    TreePrinter(records).Print(out);
    return out + stopped;
}

std::wstring FormatDebuggingLogFile(const std::wstring& path)
{
    // Errors from opening are not caught here, unlike read errors inside FormatDebuggingLog.
    TRefPtr<IStream> stream = CFileStream::Open(path, CFileStream::ReadOnly);
    return FormatDebuggingLog(stream.get());
}
