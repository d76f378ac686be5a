#pragma once
// Event-driven XML reading over XmlLite: every element is routed to a
// receiver chosen by name, and receivers collect what they need. No document
// is built (CReadOnlyXMLTree is the one parser that builds a tree).
#include "resources/SequentialPreprocessor.h"
#include "resources/XmlLiteReader.h"
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CXMLParser;
struct CXMLParseContext;

// Receiver flags (bit set, from GetFlags).
enum : DWORD {
    XMLRF_ATTRIBUTES = 0x01,       // deliver attributes
    XMLRF_TEXT = 0x02,             // deliver text
    XMLRF_CHILDREN = 0x04,         // ask this receiver for child receivers
    XMLRF_START_END = 0x08,        // deliver element start and end
    XMLRF_WHITESPACE = 0x10,       // deliver whitespace-only text as text (with XMLRF_TEXT)
    XMLRF_DISCARD_CHILDREN = 0x100 // discard all descendants
};

struct IXMLEntityReceiver : public IUnknown {
    virtual HRESULT OnElementStart(CXMLParseContext& context, std::wstring_view name) = 0;
    virtual HRESULT OnAttribute(CXMLParseContext& context, std::wstring_view name, std::wstring_view value) = 0;
    virtual HRESULT OnText(CXMLParseContext& context, std::wstring_view text) = 0;
    // S_FALSE: discard the child element (and its subtree). S_OK: *child may
    // hold a receiver (with a reference for the caller) or be null.
    virtual HRESULT GetChildReceiver(CXMLParseContext& context, std::wstring_view name, IXMLEntityReceiver** child) = 0;
    virtual HRESULT OnElementEnd(CXMLParseContext& context) = 0;
    virtual HRESULT GetFlags(DWORD* flags) = 0;
};

using XMLReceiverPtr = TRefPtr<IXMLEntityReceiver>;

// Passed to every receiver call.
struct CXMLParseContext {
    struct Open {
        XMLReceiverPtr receiver;
        DWORD flags;
    };
    CXMLParser* Parser = nullptr;
    std::vector<Open> Stack;   // open elements, innermost last
    void* Caller = nullptr;    // the value given to Parse

    template <class T>
    T* CallerAs() const noexcept { return static_cast<T*>(Caller); }
};

// Accepts every event and ignores it; flags 0.
class CBaseXmlEntityReceiver : public IXMLEntityReceiver {
public:
    HRESULT STDMETHODCALLTYPE OnElementStart(CXMLParseContext&, std::wstring_view) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnAttribute(CXMLParseContext&, std::wstring_view, std::wstring_view) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnText(CXMLParseContext&, std::wstring_view) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetChildReceiver(CXMLParseContext&, std::wstring_view, IXMLEntityReceiver** child) override
    {
        *child = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnElementEnd(CXMLParseContext&) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFlags(DWORD* flags) override
    {
        *flags = 0;
        return S_OK;
    }

protected:
    virtual ~CBaseXmlEntityReceiver() = default;
};

// Routes children through a name map: a mapped receiver handles the child; a
// name mapped to no receiver discards it; an unmapped name gets no receiver.
class CStructuredXmlEntityReceiver : public CBaseXmlEntityReceiver {
public:
    void MapChild(std::wstring name, XMLReceiverPtr receiver) { m_children[std::move(name)] = std::move(receiver); }

    HRESULT STDMETHODCALLTYPE GetChildReceiver(CXMLParseContext& context, std::wstring_view name,
                                               IXMLEntityReceiver** child) override;
    HRESULT STDMETHODCALLTYPE GetFlags(DWORD* flags) override
    {
        *flags = XMLRF_ATTRIBUTES | XMLRF_TEXT | XMLRF_CHILDREN | XMLRF_START_END | XMLRF_WHITESPACE;
        return S_OK;
    }

private:
    std::map<std::wstring, XMLReceiverPtr, std::less<>> m_children;
};

// Ignores the element itself; its children are matched normally.
class CNULLXmlEntityReceiver : public CBaseXmlEntityReceiver {};

// Ignores the element and its whole subtree.
class CDiscardXmlEntityReceiver : public CBaseXmlEntityReceiver {
public:
    HRESULT STDMETHODCALLTYPE GetFlags(DWORD* flags) override
    {
        *flags = XMLRF_DISCARD_CHILDREN;
        return S_OK;
    }
};

class CXMLParser {
public:
    // Elements nested deeper than this make the parse fail.
    static constexpr size_t kMaxDepth = 256;
    // Documents are read whole before parsing; larger ones are refused.
    static constexpr size_t kMaxDocumentSize = 64 * 1024 * 1024;
    // Returned when the document ends before its elements are closed or
    // has no document element (see CheckXmlInput).
    static constexpr HRESULT kIncompleteDocument = static_cast<HRESULT>(MX_E_INPUTEND);

    CXMLParser() = default;
    CXMLParser(const CXMLParser&) = delete;
    CXMLParser& operator=(const CXMLParser&) = delete;
    virtual ~CXMLParser() = default;

    void RegisterRootReceiver(std::wstring name, XMLReceiverPtr receiver);
    void RegisterElementReceiver(std::wstring name, XMLReceiverPtr receiver);
    // E_INVALIDARG for an empty key or one with a character above 32766.
    HRESULT RegisterPreprocessorElement(std::wstring key, TRefPtr<ISequentialPreprocessorElement> element);

    // 0 on success, negative on failure (the reader's error or a receiver's).
    HRESULT Parse(ISequentialStream* stream, void* caller = nullptr);
    HRESULT ParseFile(const std::wstring& path, void* caller = nullptr);

protected:
    virtual XMLReceiverPtr GetRootReceiver(std::wstring_view name);
    virtual XMLReceiverPtr GetElementReceiver(std::wstring_view name);
    virtual XMLReceiverPtr CreateUnknownElementReceiver();
    virtual XMLReceiverPtr CreateDiscardReceiver();

private:
    HRESULT OnElement(IXmlReader* reader, CXMLParseContext& context);
    HRESULT OnEndElement(CXMLParseContext& context);
    HRESULT OnText(IXmlReader* reader, CXMLParseContext& context, bool whitespace);
    HRESULT ReadDocument(ISequentialStream* stream, std::string& bytes);
    HRESULT ChooseReceiver(CXMLParseContext& context, std::wstring_view name, XMLReceiverPtr& receiver);

    std::map<std::wstring, XMLReceiverPtr, std::less<>> m_rootReceivers;
    std::map<std::wstring, XMLReceiverPtr, std::less<>> m_elementReceivers;
    std::map<std::wstring, TRefPtr<ISequentialPreprocessorElement>> m_preprocessorElements;
};
