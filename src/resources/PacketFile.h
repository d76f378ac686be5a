#pragma once
// The program's own binary container: a sequence of 16-byte aligned records
// carrying self-described packets. Used for the brand packet file and the
// debugging log.
#include "base/UnknownFoundation.h"
#include <objidl.h>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

enum PacketFieldType : uint32_t {
    PFT_VOID = 0,
    PFT_BYTE = 1,
    PFT_INT16 = 2,
    PFT_UINT16 = 3,
    PFT_INT32 = 4,
    PFT_UINT32 = 5,
    PFT_INT64 = 6,
    PFT_UINT64 = 7,
    PFT_FLOAT = 8,
    PFT_DOUBLE = 9,
    PFT_BINARY = 10,
    PFT_STRING_UTF8 = 11,
    PFT_STRING_UTF16 = 12,
};

struct PacketFieldTypeInfo {
    const wchar_t* name;
    uint32_t alignment;
    uint32_t size; // kVariableSize for variable-length types
};
constexpr uint32_t kVariableSize = 0xFFFFFFFF;
// Name, alignment and size of a field type; nullptr for an unknown type.
const PacketFieldTypeInfo* GetPacketFieldTypeInfo(uint32_t type);

class CDataExchanger {
public:
    enum Mode { ModeWrite = 0, ModeRead = 1, ModeDescribe = 2 };

    // Receives or hands out one field. In read mode a call with no buffer
    // returns the stored size; a call with a buffer copies at most size bytes
    // and returns the stored size. Other modes return size.
    class CDataExchangeAgent {
    public:
        virtual ~CDataExchangeAgent() = default;
        virtual size_t Field(Mode mode, PacketFieldType type, const wchar_t* name, void* buffer, size_t size) = 0;
    };
};
using CDataExchangeAgent = CDataExchanger::CDataExchangeAgent;

// Field helpers for Exchange implementations (one call serves every mode).
void ExchangeInt32(CDataExchangeAgent& agent, CDataExchanger::Mode mode, const wchar_t* name, int32_t& value);
void ExchangeUInt32(CDataExchangeAgent& agent, CDataExchanger::Mode mode, const wchar_t* name, uint32_t& value);
void ExchangeFixed(CDataExchangeAgent& agent, CDataExchanger::Mode mode, PacketFieldType type, const wchar_t* name,
                   void* value, size_t size);
void ExchangeString(CDataExchangeAgent& agent, CDataExchanger::Mode mode, const wchar_t* name, std::wstring& value);
void ExchangeBinary(CDataExchangeAgent& agent, CDataExchanger::Mode mode, const wchar_t* name,
                    std::vector<uint8_t>& value);

class CPacketFile;

class CDataExchangable {
public:
    virtual const wchar_t* ClassName() const = 0;
    virtual void Exchange(CDataExchanger::Mode mode, CDataExchangeAgent& agent) = 0;

protected:
    ~CDataExchangable() = default;
};

// A packet: a reference-counted, self-describing record.
class CPacket : public CDataExchangable, public IUnknownNoQI {
public:
    virtual ~CPacket() = default;
    // Fills the packet from a record's data, split by the file's description
    // of class id.
    virtual void Load(CPacketFile& file, const std::vector<uint8_t>& data, uint32_t id);
};

// Field layout of a described class.
struct PacketFieldDesc {
    uint32_t type;
    uint32_t size;
    std::wstring name;
};
struct PacketClassDesc {
    std::wstring name;
    std::vector<PacketFieldDesc> fields;
};
using PacketFieldMap = std::map<std::wstring, std::vector<uint8_t>>;

// A raw packet (id 1): the record's bytes.
class CPacketRaw : public CPacket {
public:
    const wchar_t* ClassName() const override { return L"Raw"; }
    void Exchange(CDataExchanger::Mode, CDataExchangeAgent&) override {}
    void Load(CPacketFile& file, const std::vector<uint8_t>& data, uint32_t id) override;
    std::vector<uint8_t> Data;
};

// A packet whose class is described in the file but has no creator.
class CPacketUnregistered : public CPacket {
public:
    explicit CPacketUnregistered(std::wstring className) : m_className(std::move(className)) {}
    const wchar_t* ClassName() const override { return m_className.c_str(); }
    void Exchange(CDataExchanger::Mode, CDataExchangeAgent&) override {}
    void Load(CPacketFile& file, const std::vector<uint8_t>& data, uint32_t id) override;
    PacketFieldMap Fields;
    std::vector<PacketFieldDesc> Layout;

private:
    std::wstring m_className;
};

// Factory of packet classes, keyed by class name.
class CBaseCreator {
public:
    virtual ~CBaseCreator() = default;
    virtual TRefPtr<CPacket> Create() const = 0;
};
template <class T>
class TCreator : public CBaseCreator {
public:
    TRefPtr<CPacket> Create() const override { return TRefPtr<CPacket>(MakeRef<T>()); }
};
template <class Base>
class TSimpleFactory {
public:
    void Register(const std::wstring& name, std::unique_ptr<CBaseCreator> creator)
    {
        m_creators[name] = std::move(creator);
    }
    const CBaseCreator* Find(const std::wstring& name) const
    {
        auto it = m_creators.find(name);
        return it == m_creators.end() ? nullptr : it->second.get();
    }

private:
    std::map<std::wstring, std::unique_ptr<CBaseCreator>> m_creators;
};

using PacketProperties = std::vector<std::pair<std::wstring, std::wstring>>;

class CPacketFile {
public:
    static constexpr uint32_t kHeaderId = 0x46544B50; // "PKTF"
    static constexpr uint32_t kClassDescriptionId = 2;
    static constexpr uint32_t kRawId = 1;
    static constexpr uint32_t kAlignment = 16;
    enum FileMode { Closed = 0, Reading = 1, Writing = 2 };

    CPacketFile() = default;
    virtual ~CPacketFile() = default;
    CPacketFile(const CPacketFile&) = delete;
    CPacketFile& operator=(const CPacketFile&) = delete;

    template <class T>
    void RegisterCreator(const std::wstring& className)
    {
        m_factory.Register(className, std::make_unique<TCreator<T>>());
    }

    void OpenRead(IStream* stream);
    // Writes the header record with the properties.
    void OpenWrite(IStream* stream, const PacketProperties& properties);
    // The next packet, or null at the end (a record cut short is the end).
    // Throws CMessageException("Something") for a record whose fields run
    // past its data, CErrorCodeException (HRESULT) for a stream error.
    TRefPtr<CPacket> ReadPacket();
    void WritePacket(CPacket& packet);
    void Close();
    FileMode Mode() const noexcept { return m_mode; }

    // Why reading stopped (after ReadPacket returned null) and the offset of
    // the record it stopped at; while reading, the offset of the last record.
    enum StopReason { StopNone, StopEnd, StopCutShort, StopLengthMismatch };
    StopReason Stop() const noexcept { return m_stop; }
    uint64_t RecordOffset() const noexcept { return m_recordOffset; }

    // Header properties of the file being read (empty for a written one).
    const PacketProperties& Properties() const noexcept { return m_properties; }
    const PacketClassDesc* FindClass(uint32_t id) const;

    // Splits a record's data into fields by the class description.
    static PacketFieldMap SplitFields(const std::vector<PacketFieldDesc>& fields, const std::vector<uint8_t>& data);

protected:
    virtual bool IsReservedId(uint32_t id) const { return id == kHeaderId || id == kClassDescriptionId; }
    virtual void HandleReserved(uint32_t id, const std::vector<uint8_t>& data);

private:
    bool ReadRecord(uint32_t& id, std::vector<uint8_t>& data);
    void WriteRecord(uint32_t id, const std::vector<uint8_t>& data);
    uint32_t DescribeClass(CPacket& packet);

    TRefPtr<IStream> m_stream;
    FileMode m_mode = Closed;
    std::map<std::wstring, uint32_t> m_classIds;
    std::map<uint32_t, PacketClassDesc> m_classes;
    uint32_t m_nextClassId = 3;
    TSimpleFactory<CPacket> m_factory;
    PacketProperties m_properties;
    uint64_t m_readOffset = 0;
    uint64_t m_recordOffset = 0;
    StopReason m_stop = StopNone;
};
