#pragma once
// Helpers shared by the XML layer tests.
#include "resources/StreamAdapters.h"
#include "resources/XMLParser.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// A stream over a copy of the bytes that lives as long as the stream is used.
class TextStream {
public:
    explicit TextStream(std::string bytes) : m_bytes(std::move(bytes)), m_stream(CStreamOnFixedBuffer::Create(m_bytes.data(), m_bytes.size())) {}
    IStream* get() const { return m_stream.get(); }

private:
    std::string m_bytes;
    TRefPtr<IStream> m_stream;
};

// A sequential stream that hands out at most `chunk` bytes per Read, to
// shake out assumptions about read sizes.
class CTrickleStream : public ISequentialStream {
public:
    CTrickleStream(std::string bytes, ULONG chunk) : m_bytes(std::move(bytes)), m_chunk(chunk) {}
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override
    {
        ULONG n = static_cast<ULONG>(std::min<size_t>({size, m_chunk, m_bytes.size() - m_at}));
        std::memcpy(buffer, m_bytes.data() + m_at, n);
        m_at += n;
        if (read)
            *read = n;
        return n == 0 ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }

protected:
    virtual ~CTrickleStream() = default;

private:
    std::string m_bytes;
    size_t m_at = 0;
    ULONG m_chunk;
};

inline TRefPtr<ISequentialStream> Trickle(std::string bytes, ULONG chunk)
{
    return TRefPtr<ISequentialStream>(new CUnknownFoundation<CTrickleStream, CRefCount,
                                                             CChainIFaceWithIID<ISequentialStream, &IID_ISequentialStream>>(
        std::move(bytes), chunk));
}

// Reads a sequential stream to its end.
inline std::string ReadAll(ISequentialStream* stream, ULONG chunk = 4096)
{
    std::string out;
    std::vector<char> buffer(chunk);
    for (;;) {
        ULONG got = 0;
        HRESULT hr = stream->Read(buffer.data(), chunk, &got);
        out.append(buffer.data(), got);
        if (FAILED(hr) || got == 0)
            break;
    }
    return out;
}

// Writes every event it receives as a line ("start b", "attr x=1", "text x",
// "end"), with the flags it was made with.
class CRecordingReceiver : public CBaseXmlEntityReceiver {
public:
    CRecordingReceiver(std::vector<std::wstring>& log, DWORD flags) : m_log(log), m_flags(flags) {}
    HRESULT STDMETHODCALLTYPE OnElementStart(CXMLParseContext&, std::wstring_view name) override
    {
        m_log.push_back(L"start " + std::wstring(name));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnAttribute(CXMLParseContext&, std::wstring_view name, std::wstring_view value) override
    {
        m_log.push_back(L"attr " + std::wstring(name) + L"=" + std::wstring(value));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnText(CXMLParseContext&, std::wstring_view text) override
    {
        m_log.push_back(L"text " + std::wstring(text));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnElementEnd(CXMLParseContext&) override
    {
        m_log.push_back(L"end");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFlags(DWORD* flags) override
    {
        *flags = m_flags;
        return S_OK;
    }

private:
    std::vector<std::wstring>& m_log;
    DWORD m_flags;
};

inline XMLReceiverPtr Recorder(std::vector<std::wstring>& log, DWORD flags)
{
    return XMLReceiverPtr(new CUnknownFoundation<CRecordingReceiver>(log, flags));
}
