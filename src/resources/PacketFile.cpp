/*
 * Reads and writes a stream of records, each padded to kAlignment and carrying its length twice.
 * Packet records hold only field bytes, and separate description records give each class's field
 * names and types. On writing, DescribeClass emits a class description the first time a class name
 * appears, and WritePacket then lays out the packet's fields by that description. On reading,
 * ReadPacket consumes header and description records itself and turns each other record into a
 * packet chosen by class name. The CDataExchangeAgent implementations let one Exchange method per
 * packet class serve describing, writing and reading.
 */
#include "resources/PacketFile.h"
#include "base/LoggingExceptions.h"
#include <algorithm>
#include <cstring>

namespace {

// Indexed directly by PacketFieldType value, so the entry order must match the enum; each entry is
// name, alignment, size. Variable-size entries are stored as a 32-bit length followed by the
// bytes.
const PacketFieldTypeInfo kFieldTypes[] = {
    {L"VOID", 0, 0},      {L"byte", 1, 1},    {L"int16", 2, 2},          {L"uint16", 2, 2},
    {L"int32", 4, 4},     {L"uint32", 4, 4},  {L"int64", 8, 8},          {L"uint64", 8, 8},
    {L"float", 4, 4},     {L"double", 8, 8},  {L"binary", 4, kVariableSize},
    {L"string_utf8", 1, kVariableSize},       {L"string_utf16", 2, kVariableSize},
};

[[noreturn]] void ThrowOverrun()
{
    throw CMessageException(L"Something");
}

// Builds a record's data; alignment is counted from the start of the data.
class ByteWriter {
public:
    // Pads with zero bytes until the count is a multiple of alignment, so 5 bytes aligned to 4
    // become 8; an alignment of 0 or 1 adds nothing.
    void Align(uint32_t alignment)
    {
        if (alignment > 1)
            while (m_bytes.size() % alignment)
                m_bytes.push_back(0);
    }
    void PutU32(uint32_t v) { PutBytes(&v, 4); }
    void PutBytes(const void* p, size_t n)
    {
        auto* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    void PutZeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    // This is the layout ByteReader::GetString reads back: zero padding to 4, a 32-bit byte count
    // (not a character count), then the raw wchar_t units with no terminator.
    void PutString(const std::wstring& s)
    {
        Align(4);
        PutU32(static_cast<uint32_t>(s.size() * sizeof(wchar_t)));
        PutBytes(s.data(), s.size() * sizeof(wchar_t));
    }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads a record's data; anything running past the end throws.
class ByteReader {
public:
    explicit ByteReader(const std::vector<uint8_t>& data) : m_data(data) {}
    // Rounds the position up, so 5 with alignment 4 becomes 8; landing exactly on the end is
    // allowed, and going beyond it throws.
    void Align(uint32_t alignment)
    {
        if (alignment > 1)
            m_pos = (m_pos + alignment - 1) / alignment * alignment;
        if (m_pos > m_data.size())
            ThrowOverrun();
    }
    uint32_t GetU32()
    {
        uint32_t v;
        std::memcpy(&v, Take(4), 4);
        return v;
    }
    // Ruling out n > size first lets the test compare m_pos against size - n, so m_pos + n is
    // never computed and cannot wrap around.
    const uint8_t* Take(size_t n)
    {
        if (n > m_data.size() || m_pos > m_data.size() - n)
            ThrowOverrun();
        const uint8_t* p = m_data.data() + m_pos;
        m_pos += n;
        return p;
    }
    // A byte count that is not a multiple of sizeof(wchar_t) still consumes all its bytes, but the
    // leftover byte is dropped from the string.
    std::wstring GetString()
    {
        Align(4);
        uint32_t bytes = GetU32();
        const uint8_t* p = Take(bytes);
        std::wstring s(bytes / sizeof(wchar_t), L'\0');
        std::memcpy(s.data(), p, s.size() * sizeof(wchar_t));
        return s;
    }

private:
    const std::vector<uint8_t>& m_data;
    size_t m_pos = 0;
};

void Check(HRESULT hr)
{
    if (FAILED(hr))
        throw CErrorCodeException(static_cast<DWORD>(hr), ERRKIND_HRESULT);
}

// Reads up to size bytes; returns how many arrived (fewer only at the end).
size_t ReadFully(IStream* stream, void* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ULONG got = 0;
        // Each request is capped at 1 MiB so it fits a ULONG. A zero-byte read is taken as end of
        // stream and ends the loop with a short count.
        ULONG want = static_cast<ULONG>(std::min<size_t>(size - done, 1u << 20));
        Check(stream->Read(static_cast<uint8_t*>(buffer) + done, want, &got));
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// In describe mode, each field is recorded in call order, and that order becomes the class layout.
// Known types take their size from the type table; unknown ones keep the caller's size.
class CPacketDescribeAgent : public CDataExchangeAgent {
public:
    size_t Field(CDataExchanger::Mode, PacketFieldType type, const wchar_t* name, void*, size_t size) override
    {
        const PacketFieldTypeInfo* info = GetPacketFieldTypeInfo(type);
        Fields.push_back({type, info ? info->size : static_cast<uint32_t>(size), name});
        return size;
    }
    std::vector<PacketFieldDesc> Fields;
};

// In write mode, each field's bytes are copied under its name. A null buffer stores an empty
// value, and a repeated name keeps the last value.
class CPacketWriteAgent : public CDataExchangeAgent {
public:
    size_t Field(CDataExchanger::Mode, PacketFieldType, const wchar_t* name, void* buffer, size_t size) override
    {
        auto* b = static_cast<const uint8_t*>(buffer);
        Values[name].assign(b, b + (b ? size : 0));
        return size;
    }
    PacketFieldMap Values;
};

// In read mode, the agent serves bytes split out of a record. A missing field returns 0 and leaves
// the buffer untouched; otherwise it copies at most size bytes and returns the stored size, so a
// first call with a null buffer sizes the buffer.
class CPacketReadAgent : public CDataExchangeAgent {
public:
    explicit CPacketReadAgent(const PacketFieldMap& values) : m_values(values) {}
    size_t Field(CDataExchanger::Mode, PacketFieldType, const wchar_t* name, void* buffer, size_t size) override
    {
        auto it = m_values.find(name);
        if (it == m_values.end())
            return 0;
        if (buffer)
            std::memcpy(buffer, it->second.data(), std::min(size, it->second.size()));
        return it->second.size();
    }

private:
    const PacketFieldMap& m_values;
};

} // namespace

// The type indexes kFieldTypes directly: 12 (PFT_STRING_UTF16) gives the last entry and 13 gives
// null.
const PacketFieldTypeInfo* GetPacketFieldTypeInfo(uint32_t type)
{
    return type < std::size(kFieldTypes) ? &kFieldTypes[type] : nullptr;
}

void ExchangeFixed(CDataExchangeAgent& agent, CDataExchanger::Mode mode, PacketFieldType type, const wchar_t* name,
                   void* value, size_t size)
{
    // Zeroing first means a missing field reads as 0, and a shorter stored value leaves the
    // remaining bytes zero.
    if (mode == CDataExchanger::ModeRead)
        std::memset(value, 0, size);
    agent.Field(mode, type, name, value, size);
}

void ExchangeInt32(CDataExchangeAgent& agent, CDataExchanger::Mode mode, const wchar_t* name, int32_t& value)
{
    ExchangeFixed(agent, mode, PFT_INT32, name, &value, sizeof value);
}

void ExchangeUInt32(CDataExchangeAgent& agent, CDataExchanger::Mode mode, const wchar_t* name, uint32_t& value)
{
    ExchangeFixed(agent, mode, PFT_UINT32, name, &value, sizeof value);
}

void ExchangeString(CDataExchangeAgent& agent, CDataExchanger::Mode mode, const wchar_t* name, std::wstring& value)
{
    if (mode != CDataExchanger::ModeRead) {
        agent.Field(mode, PFT_STRING_UTF16, name, value.data(), value.size() * sizeof(wchar_t));
        return;
    }
    // Reading takes two steps: the null-buffer call returns the stored byte count (10 bytes give 5
    // characters where wchar_t is 2 bytes), and the second call fills the resized string.
    size_t bytes = agent.Field(mode, PFT_STRING_UTF16, name, nullptr, 0);
    value.assign(bytes / sizeof(wchar_t), L'\0');
    agent.Field(mode, PFT_STRING_UTF16, name, value.data(), value.size() * sizeof(wchar_t));
}

void ExchangeBinary(CDataExchangeAgent& agent, CDataExchanger::Mode mode, const wchar_t* name,
                    std::vector<uint8_t>& value)
{
    if (mode != CDataExchanger::ModeRead) {
        agent.Field(mode, PFT_BINARY, name, value.data(), value.size());
        return;
    }
    // This is the same two-step read as ExchangeString; a missing field leaves the vector empty.
    value.assign(agent.Field(mode, PFT_BINARY, name, nullptr, 0), 0);
    agent.Field(mode, PFT_BINARY, name, value.data(), value.size());
}

// The id must already be described by an earlier description record. SplitFields cuts the data by
// that layout, and Exchange in read mode pulls each field out by name.
void CPacket::Load(CPacketFile& file, const std::vector<uint8_t>& data, uint32_t id)
{
    const PacketClassDesc* desc = file.FindClass(id);
    if (!desc)
        ThrowOverrun();
    PacketFieldMap values = CPacketFile::SplitFields(desc->fields, data);
    CPacketReadAgent agent(values);
    Exchange(CDataExchanger::ModeRead, agent);
}

void CPacketRaw::Load(CPacketFile&, const std::vector<uint8_t>& data, uint32_t)
{
    Data = data;
}

void CPacketUnregistered::Load(CPacketFile& file, const std::vector<uint8_t>& data, uint32_t id)
{
    const PacketClassDesc* desc = file.FindClass(id);
    if (!desc)
        ThrowOverrun();
    Layout = desc->fields;
    Fields = CPacketFile::SplitFields(desc->fields, data);
}

PacketFieldMap CPacketFile::SplitFields(const std::vector<PacketFieldDesc>& fields, const std::vector<uint8_t>& data)
{
    PacketFieldMap values;
    ByteReader reader(data);
    // Fields are cut by their type, not their stored size. Fixed types align to the type's
    // alignment and take the table size; variable types align to at least 4, read a length word
    // and take that many bytes. For example, int32, byte, string_utf16 puts the int at 0, the byte
    // at 4, the length at 8 and the text from 12. A repeated name keeps the later bytes, and bytes
    // after the last field are ignored.
    for (const PacketFieldDesc& field : fields) {
        const PacketFieldTypeInfo* info = GetPacketFieldTypeInfo(field.type);
        if (!info)
            ThrowOverrun();
        const uint8_t* p;
        size_t size;
        if (info->size == kVariableSize) {
            reader.Align(std::max<uint32_t>(info->alignment, 4));
            size = reader.GetU32();
            p = reader.Take(size);
        } else {
            reader.Align(info->alignment);
            size = info->size;
            p = reader.Take(size);
        }
        values[field.name].assign(p, p + size);
    }
    return values;
}

const PacketClassDesc* CPacketFile::FindClass(uint32_t id) const
{
    auto it = m_classes.find(id);
    return it == m_classes.end() ? nullptr : &it->second;
}

// Nothing is read yet: the header and class descriptions are picked up as ReadPacket meets them.
// Close runs first so tables from an earlier file do not carry over.
void CPacketFile::OpenRead(IStream* stream)
{
    Close();
    m_stream = stream;
    m_mode = Reading;
    m_readOffset = 0;
    m_recordOffset = 0;
    m_stop = StopNone;
}

// The header data is two fixed words, the property count, a zero word, then each name and value as
// 4-aligned strings, which is what HandleReserved parses.
void CPacketFile::OpenWrite(IStream* stream, const PacketProperties& properties)
{
    Close();
    m_stream = stream;
    m_mode = Writing;
    ByteWriter header;
    header.PutU32(0x00010000);
    header.PutU32(kAlignment);
    header.PutU32(static_cast<uint32_t>(properties.size()));
    header.PutU32(0);
    for (const auto& [name, value] : properties) {
        header.PutString(name);
        header.PutString(value);
    }
    WriteRecord(kHeaderId, header.Bytes());
}

void CPacketFile::Close()
{
    // The stop reason and offsets are left as they are here; OpenRead resets them.
    m_stream.reset();
    m_mode = Closed;
    m_classIds.clear();
    m_classes.clear();
    // Ids 1 and 2 are kRawId and kClassDescriptionId, so described classes start at 3.
    m_nextClassId = 3;
    m_properties.clear();
}

bool CPacketFile::ReadRecord(uint32_t& id, std::vector<uint8_t>& data)
{
    // The offset is set before any read, so RecordOffset names the start of the record returned or
    // failed. A record is a 16-byte head (id, length, two zero words), the data, zero padding, and
    // an 8-byte tail (the length again, then zero).
    m_recordOffset = m_readOffset;
    uint32_t head[4];
    size_t got = ReadFully(m_stream.get(), head, sizeof head);
    m_readOffset += got;
    // No bytes at all is a clean end; part of a head means the file was cut.
    if (got < sizeof head) {
        m_stop = got == 0 ? StopEnd : StopCutShort;
        return false;
    }
    id = head[0];
    const uint32_t length = head[1];
    // Read the data in bounded steps: a corrupt length must not allocate
    // gigabytes before the stream runs out.
    data.clear();
    size_t done = 0;
    while (done < length) {
        size_t step = std::min<size_t>(length - done, 1u << 20);
        data.resize(done + step);
        got = ReadFully(m_stream.get(), data.data() + done, step);
        done += got;
        m_readOffset += got;
        if (got < step) {
            m_stop = StopCutShort;
            return false;
        }
    }
    // The padding makes head, data and tail total a multiple of 16. Length 5 gives (16 - 29 % 16)
    // % 16 = 3 and a 32-byte record; length 8 gives 0. The 24-byte tail buffer fits the largest
    // case, 15 + 8.
    const size_t padding = (kAlignment - (length + 24) % kAlignment) % kAlignment;
    uint8_t tail[kAlignment + 8];
    got = ReadFully(m_stream.get(), tail, padding + 8);
    m_readOffset += got;
    if (got < padding + 8) {
        m_stop = StopCutShort;
        return false;
    }
    // The length is written twice so that a record can be checked; when the
    // copies differ nothing after this point can be trusted.
    uint32_t lengthAgain;
    std::memcpy(&lengthAgain, tail + padding, sizeof lengthAgain);
    if (lengthAgain != length) {
        m_stop = StopLengthMismatch;
        return false;
    }
    return true;
}

void CPacketFile::WriteRecord(uint32_t id, const std::vector<uint8_t>& data)
{
    const uint32_t length = static_cast<uint32_t>(data.size());
    // This is the same padding rule as ReadRecord, so the two must change together.
    const size_t padding = (kAlignment - (length + 24) % kAlignment) % kAlignment;
    ByteWriter record;
    record.PutU32(id);
    record.PutU32(length);
    record.PutU32(0);
    record.PutU32(0);
    record.PutBytes(data.data(), data.size());
    record.PutZeros(padding);
    record.PutU32(length);
    record.PutU32(0);
    ULONG written = 0;
    // The whole record goes out in one Write call; only a failure HRESULT raises.
    Check(m_stream->Write(record.Bytes().data(), static_cast<ULONG>(record.Bytes().size()), &written));
}

void CPacketFile::HandleReserved(uint32_t id, const std::vector<uint8_t>& data)
{
    if (id == kHeaderId) {
        // Readers skip the header's meaning; its properties are kept for
        // display when they can be read, and ignored when they cannot.
        m_properties.clear();
        try {
            ByteReader reader(data);
            // Skips the two words OpenWrite puts before the count, then the zero word after it.
            reader.Take(8);
            uint32_t count = reader.GetU32();
            reader.Take(4);
            for (uint32_t i = 0; i < count; ++i) {
                std::wstring name = reader.GetString();
                // A pair is added only once both strings are read, so a cut-off header keeps the
                // complete pairs before it.
                m_properties.emplace_back(std::move(name), reader.GetString());
            }
        } catch (const CMessageException&) {
        }
        return;
    }
    // A class description holds the class id, the 4-aligned name, the field count, then for each
    // field its type, size and 4-aligned name, as DescribeClass writes it. Errors here are not
    // caught and propagate out of ReadPacket.
    ByteReader reader(data);
    reader.Align(4);
    uint32_t classId = reader.GetU32();
    PacketClassDesc desc;
    desc.name = reader.GetString();
    uint32_t count = reader.GetU32();
    for (uint32_t i = 0; i < count; ++i) {
        PacketFieldDesc field;
        field.type = reader.GetU32();
        field.size = reader.GetU32();
        field.name = reader.GetString();
        desc.fields.push_back(std::move(field));
    }
    m_classIds[desc.name] = classId;
    m_classes[classId] = std::move(desc);
}

// Returns null when the file is not open for reading or when ReadRecord stops; Stop gives the
// reason.
TRefPtr<CPacket> CPacketFile::ReadPacket()
{
    if (m_mode != Reading)
        return nullptr;
    uint32_t id;
    std::vector<uint8_t> data;
    while (ReadRecord(id, data)) {
        // Header and description records are consumed here and never returned, so a class's
        // description must come before any packet that uses it, or FindClass fails below.
        if (IsReservedId(id)) {
            HandleReserved(id, data);
            continue;
        }
        TRefPtr<CPacket> packet;
        if (id == kRawId) {
            packet = MakeRef<CPacketRaw>();
        } else {
            const PacketClassDesc* desc = FindClass(id);
            if (!desc)
                ThrowOverrun();
            // Registered creators are found by the described class name; any other class becomes a
            // CPacketUnregistered that holds the raw fields.
            if (const CBaseCreator* creator = m_factory.Find(desc->name))
                packet = creator->Create();
            else
                packet = MakeRef<CPacketUnregistered>(desc->name);
        }
        packet->Load(*this, data, id);
        return packet;
    }
    return nullptr;
}

// Each class name is described once per open file. The first packet of a class runs Exchange in
// describe mode, takes the next id and writes the description record, so that record lands just
// before the packet's own record.
uint32_t CPacketFile::DescribeClass(CPacket& packet)
{
    std::wstring name = packet.ClassName();
    auto it = m_classIds.find(name);
    if (it != m_classIds.end())
        return it->second;
    CPacketDescribeAgent describe;
    packet.Exchange(CDataExchanger::ModeDescribe, describe);
    uint32_t classId = m_nextClassId++;
    ByteWriter record;
    record.Align(4);
    record.PutU32(classId);
    record.PutString(name);
    record.PutU32(static_cast<uint32_t>(describe.Fields.size()));
    for (const PacketFieldDesc& field : describe.Fields) {
        record.PutU32(field.type);
        record.PutU32(field.size);
        record.PutString(field.name);
    }
    WriteRecord(kClassDescriptionId, record.Bytes());
    m_classIds[name] = classId;
    m_classes[classId] = PacketClassDesc{name, std::move(describe.Fields)};
    return classId;
}

void CPacketFile::WritePacket(CPacket& packet)
{
    if (m_mode != Writing)
        return;
    uint32_t classId = DescribeClass(packet);
    CPacketWriteAgent values;
    packet.Exchange(CDataExchanger::ModeWrite, values);
    ByteWriter data;
    // Fields follow the stored layout for this class, not this packet's exchange order, and values
    // are matched by name. The alignment rules mirror SplitFields, so reading cuts the bytes the
    // same way.
    for (const PacketFieldDesc& field : m_classes[classId].fields) {
        const PacketFieldTypeInfo* info = GetPacketFieldTypeInfo(field.type);
        auto it = values.Values.find(field.name);
        if (info->size == kVariableSize) {
            data.Align(std::max<uint32_t>(info->alignment, 4));
            // A missing variable field is written as length 0 with no bytes.
            uint32_t size = it == values.Values.end() ? 0 : static_cast<uint32_t>(it->second.size());
            data.PutU32(size);
            if (size)
                data.PutBytes(it->second.data(), size);
        } else {
            data.Align(info->alignment);
            if (it == values.Values.end())
                data.PutZeros(info->size);
            else {
                // Fixed values are cut or zero-extended to the type's size, so 2 bytes stored for
                // an int32 become those 2 bytes plus 2 zeros.
                std::vector<uint8_t> bytes = it->second;
                bytes.resize(info->size, 0);
                data.PutBytes(bytes.data(), bytes.size());
            }
        }
    }
    WriteRecord(classId, data.Bytes());
}
