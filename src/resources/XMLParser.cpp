/*
 * Drives an XmlLite reader over a document and dispatches its nodes to receiver objects chosen by
 * element name. Parse first reads the whole stream through a CSequentialPreprocessor built from
 * the registered preprocessor elements, checks the bytes, and feeds them to the reader from
 * memory. While reading, CXMLParseContext keeps a stack of open elements, each with its receiver
 * and flags. The flags decide whether a receiver sees start and end, attributes, text and
 * whitespace, and how its children are served. A child's receiver comes from its parent, then from
 * the root or element registries, then from a catch-all.
 */
#include "resources/XMLParser.h"
#include "base/LoggingExceptions.h"
#include "resources/FileStream.h"
#include "resources/XmlInputCheck.h"

HRESULT CStructuredXmlEntityReceiver::GetChildReceiver(CXMLParseContext&, std::wstring_view name,
                                                       IXMLEntityReceiver** child)
{
    *child = nullptr;
    // A name absent from the map yields S_OK with no child, letting ChooseReceiver fall back to
    // the registries; a name mapped to an empty pointer yields S_FALSE, which makes the child
    // discarded.
    auto it = m_children.find(name);
    if (it == m_children.end())
        return S_OK;
    if (!it->second)
        return S_FALSE;
    *child = it->second.get();
    (*child)->AddRef();
    return S_OK;
}

void CXMLParser::RegisterRootReceiver(std::wstring name, XMLReceiverPtr receiver)
{
    // Registering a name again replaces the earlier receiver, here and in RegisterElementReceiver.
    m_rootReceivers[std::move(name)] = std::move(receiver);
}

void CXMLParser::RegisterElementReceiver(std::wstring name, XMLReceiverPtr receiver)
{
    m_elementReceivers[std::move(name)] = std::move(receiver);
}

HRESULT CXMLParser::RegisterPreprocessorElement(std::wstring key, TRefPtr<ISequentialPreprocessorElement> element)
{
    // Checking the key here keeps CSequentialPreprocessor::Create in ReadDocument from refusing it
    // later; a repeated key replaces the earlier element.
    if (!CSequentialPreprocessor::ValidateKey(key) || !element)
        return E_INVALIDARG;
    m_preprocessorElements[std::move(key)] = std::move(element);
    return S_OK;
}

XMLReceiverPtr CXMLParser::GetRootReceiver(std::wstring_view name)
{
    auto it = m_rootReceivers.find(name);
    return it == m_rootReceivers.end() ? XMLReceiverPtr() : it->second;
}

XMLReceiverPtr CXMLParser::GetElementReceiver(std::wstring_view name)
{
    auto it = m_elementReceivers.find(name);
    return it == m_elementReceivers.end() ? XMLReceiverPtr() : it->second;
}

XMLReceiverPtr CXMLParser::CreateUnknownElementReceiver()
{
    return XMLReceiverPtr(new CUnknownFoundation<CNULLXmlEntityReceiver>());
}

XMLReceiverPtr CXMLParser::CreateDiscardReceiver()
{
    return XMLReceiverPtr(new CUnknownFoundation<CDiscardXmlEntityReceiver>());
}

HRESULT CXMLParser::ParseFile(const std::wstring& path, void* caller)
{
    TRefPtr<IStream> file;
    try {
        file = CFileStream::Open(path, CFileStream::ReadOnly);
    } catch (const CErrorCodeException& e) {
        // CFileStream::Open reports failure by throwing, and the Win32 code is turned into an
        // HRESULT.
        return HRESULT_FROM_WIN32(e.Code());
    }
    return Parse(file.get(), caller);
}

HRESULT CXMLParser::Parse(ISequentialStream* stream, void* caller)
{
    if (!stream)
        return E_POINTER;
    TRefPtr<IXmlReader> reader;
    HRESULT hr = CreateXmlLiteReader(reader.put());
    if (FAILED(hr))
        return hr;
    // A document type declaration is an error, never processed.
    hr = reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    if (SUCCEEDED(hr))
        hr = reader->SetProperty(XmlReaderProperty_MaxElementDepth, kMaxDepth);
    if (FAILED(hr))
        return hr;

    // The whole document is read and checked first: the reader must never
    // see a document it would loop on or abort for.
    std::string bytes;
    hr = ReadDocument(stream, bytes);
    if (FAILED(hr))
        return hr;
    hr = CheckXmlInput(bytes);
    if (FAILED(hr))
        return hr;
    // The stream only points into bytes, which lives until Parse returns and so outlives every
    // reader call.
    TRefPtr<IStream> input = CStreamOnFixedBuffer::Create(bytes.data(), bytes.size());
    hr = reader->SetInput(input.get());
    if (FAILED(hr))
        return hr;

    CXMLParseContext context;
    context.Parser = this;
    context.Caller = caller;
    bool sawDocumentElement = false;
    XmlNodeType type = XmlNodeType_None;
    // Every node takes at least one byte of the document; a reader that
    // yields more has lost its way and would never stop.
    size_t nodesLeft = bytes.size() + kMaxDepth;
    while ((hr = reader->Read(&type)) == S_OK) {
        // Example: a 40-byte document allows at most 40 + kMaxDepth nodes before
        // kIncompleteDocument is returned.
        if (nodesLeft-- == 0)
            return kIncompleteDocument;
        switch (type) {
        case XmlNodeType_Element:
            sawDocumentElement = true;
            hr = OnElement(reader.get(), context);
            break;
        case XmlNodeType_EndElement:
            hr = OnEndElement(context);
            break;
        case XmlNodeType_Text:
            hr = OnText(reader.get(), context, false);
            break;
        case XmlNodeType_Whitespace:
            hr = OnText(reader.get(), context, true);
            break;
        default: // CDATA, comments, processing instructions, declarations
            break;
        }
        if (FAILED(hr))
            return hr;
    }
    // The loop ends on S_FALSE at the end of input or on a reader failure, which is returned here.
    if (FAILED(hr))
        return hr;
    // The document is also incomplete when elements remain open on the stack.
    if (!sawDocumentElement || !context.Stack.empty())
        return kIncompleteDocument;
    return S_OK;
}

// The document as the reader sees it: the stream rewritten by the
// preprocessor elements.
HRESULT CXMLParser::ReadDocument(ISequentialStream* stream, std::string& bytes)
{
    // Copies the registered key and element pairs into the preprocessor's Element list.
    std::vector<CSequentialPreprocessor::Element> elements(m_preprocessorElements.begin(),
                                                          m_preprocessorElements.end());
    TRefPtr<ISequentialStream> input;
    HRESULT hr = CSequentialPreprocessor::Create(stream, elements, input);
    if (FAILED(hr))
        return hr;
    char chunk[CSequentialPreprocessor::kBlockSize];
    for (;;) {
        ULONG got = 0;
        hr = input->Read(chunk, sizeof(chunk), &got);
        if (FAILED(hr))
            return hr;
        // The limit is checked before appending, so bytes never exceeds kMaxDocumentSize.
        if (bytes.size() + got > kMaxDocumentSize)
            return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
        bytes.append(chunk, got);
        // A zero-length read or S_FALSE marks the end of the preprocessed stream.
        if (got == 0 || hr == S_FALSE)
            return S_OK;
    }
}

HRESULT CXMLParser::ChooseReceiver(CXMLParseContext& context, std::wstring_view name, XMLReceiverPtr& receiver)
{
    // Order of choice: a parent with XMLRF_DISCARD_CHILDREN discards the child, and a parent with
    // XMLRF_CHILDREN is asked for it. With no parent, the root registry is asked. After that come
    // the element registry and then a receiver for unknown elements.
    if (!context.Stack.empty()) {
        const CXMLParseContext::Open& parent = context.Stack.back();
        if (parent.flags & XMLRF_DISCARD_CHILDREN) {
            receiver = CreateDiscardReceiver();
            return receiver ? S_OK : E_UNEXPECTED;
        }
        if (parent.flags & XMLRF_CHILDREN) {
            IXMLEntityReceiver* child = nullptr;
            HRESULT hr = parent.receiver->GetChildReceiver(context, name, &child);
            // Adopted before hr is checked, so the reference GetChildReceiver added is released on
            // every path.
            XMLReceiverPtr owned = XMLReceiverPtr::Adopt(child);
            if (FAILED(hr))
                return hr;
            if (hr == S_FALSE) {
                receiver = CreateDiscardReceiver();
                return receiver ? S_OK : E_UNEXPECTED;
            }
            receiver = std::move(owned);
        }
    } else {
        receiver = GetRootReceiver(name);
    }
    if (!receiver)
        receiver = GetElementReceiver(name);
    if (!receiver)
        receiver = CreateUnknownElementReceiver();
    return receiver ? S_OK : E_UNEXPECTED;
}

HRESULT CXMLParser::OnElement(IXmlReader* reader, CXMLParseContext& context)
{
    // Depth is checked against kMaxDepth here as well as by the reader's own limit.
    if (context.Stack.size() >= kMaxDepth)
        return static_cast<HRESULT>(SC_E_MAXELEMENTDEPTH);
    const WCHAR* text = nullptr;
    UINT length = 0;
    HRESULT hr = reader->GetQualifiedName(&text, &length);
    if (FAILED(hr))
        return hr;
    // Reader strings last only until it moves (to the attributes, below).
    std::wstring name(text, length);
    // Read now, because moving to the attributes changes the reader's current node.
    bool empty = reader->IsEmptyElement();

    XMLReceiverPtr receiver;
    hr = ChooseReceiver(context, name, receiver);
    if (FAILED(hr))
        return hr;
    DWORD flags = 0;
    hr = receiver->GetFlags(&flags);
    if (FAILED(hr))
        return hr;
    // Pushed before OnElementStart, so the context's stack already includes the new element during
    // its callbacks.
    context.Stack.push_back({receiver, flags});

    if (flags & XMLRF_START_END) {
        hr = receiver->OnElementStart(context, name);
        if (FAILED(hr))
            return hr;
    }
    if (flags & XMLRF_ATTRIBUTES) {
        // The loop ends when MoveToNextAttribute returns S_FALSE; any failure is returned just
        // after it.
        for (hr = reader->MoveToFirstAttribute(); hr == S_OK; hr = reader->MoveToNextAttribute()) {
            const WCHAR* attrName = nullptr;
            const WCHAR* attrValue = nullptr;
            UINT nameLength = 0, valueLength = 0;
            hr = reader->GetQualifiedName(&attrName, &nameLength);
            if (SUCCEEDED(hr))
                hr = reader->GetValue(&attrValue, &valueLength);
            if (SUCCEEDED(hr))
                hr = receiver->OnAttribute(context, std::wstring_view(attrName, nameLength),
                                           std::wstring_view(attrValue, valueLength));
            if (FAILED(hr))
                return hr;
        }
        if (FAILED(hr))
            return hr;
        // Returns the reader to the element node after walking the attributes.
        reader->MoveToElement();
    }
    // An empty element such as <a/> yields no EndElement node, so it is closed here.
    return empty ? OnEndElement(context) : S_OK;
}

HRESULT CXMLParser::OnEndElement(CXMLParseContext& context)
{
    if (context.Stack.empty())
        return E_UNEXPECTED;
    // Popped before OnElementEnd, so the context's stack no longer contains the closing element
    // during that call.
    CXMLParseContext::Open closed = std::move(context.Stack.back());
    context.Stack.pop_back();
    if (!context.Stack.empty()) {
        CXMLParseContext::Open& parent = context.Stack.back();
        // The parent's flags are queried again after each child closes, and later text and
        // children of the parent use the refreshed value.
        HRESULT hr = parent.receiver->GetFlags(&parent.flags);
        if (FAILED(hr))
            return hr;
    }
    if (closed.flags & XMLRF_START_END)
        return closed.receiver->OnElementEnd(context);
    return S_OK;
}

HRESULT CXMLParser::OnText(IXmlReader* reader, CXMLParseContext& context, bool whitespace)
{
    // Text outside any open element is ignored.
    if (context.Stack.empty())
        return S_OK;
    DWORD flags = context.Stack.back().flags;
    // Text needs XMLRF_TEXT; whitespace needs XMLRF_WHITESPACE as well.
    if (!(flags & XMLRF_TEXT) || (whitespace && !(flags & XMLRF_WHITESPACE)))
        return S_OK;
    const WCHAR* text = nullptr;
    UINT length = 0;
    HRESULT hr = reader->GetValue(&text, &length);
    if (FAILED(hr))
        return hr;
    return context.Stack.back().receiver->OnText(context, std::wstring_view(text, length));
}
