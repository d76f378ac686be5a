/*
 * Builds an in-memory tree of a parsed XML document and answers path queries against it. The
 * parser asks GetRootReceiver for the document element. Each CNodeReceiver fills its node and
 * hands out a fresh receiver bound to a new child node for every child element, so the tree grows
 * as the parse proceeds. Parse and ParseFile build into m_building and publish it as m_root only
 * on success. GetValue splits the path with ParsePath, then walks children by binary search down
 * to an element's text or an attribute.
 */
#include "resources/ReadOnlyXMLTree.h"
#include "base/LoggingExceptions.h"
#include <algorithm>

namespace {

const wchar_t kInvalidXmlPath[] = L"invalid XML path";
const wchar_t kInvalidParsePath[] = L"invalid path passed to ParsePath";

// This comparator lets lower_bound over Children compare a child's name against a plain view.
auto ChildLess = [](const std::unique_ptr<CReadOnlyXMLTree::Node>& child, std::wstring_view name) {
    return std::wstring_view(child->Name) < name;
};

enum class TokenKind { Name, Child, Attribute };
struct Token {
    TokenKind kind;
    std::wstring_view name;
};

// Splits "name/child/child:attribute" into tokens; an attribute ends the path.
std::vector<Token> ParsePath(std::wstring_view path)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < path.size()) {
        TokenKind kind = TokenKind::Name;
        if (path[i] == L'/' || path[i] == L':') {
            kind = path[i] == L'/' ? TokenKind::Child : TokenKind::Attribute;
            ++i;
        }
        size_t end = path.find_first_of(L"/:", i);
        if (end == std::wstring_view::npos)
            end = path.size();
        std::wstring_view name = path.substr(i, end - i);
        // A Name token can only come first, because later tokens always start at a separator. For
        // example, "a/b:c" gives Name a, Child b, Attribute c, while "a//b", a trailing "/", or
        // anything after an attribute throws.
        bool attributeSeen = !tokens.empty() && tokens.back().kind == TokenKind::Attribute;
        if (name.empty() || attributeSeen || (kind == TokenKind::Name && !tokens.empty()))
            throw CMessageException(kInvalidParsePath);
        tokens.push_back({kind, name});
        i = end;
    }
    return tokens;
}

} // namespace

CReadOnlyXMLTree::Node& CReadOnlyXMLTree::Node::AddChild(std::wstring name)
{
    // lower_bound places a new child before existing equal names, so FindChild, which also uses
    // lower_bound, returns the most recently added child of that name. Children are held by
    // unique_ptr, so the returned reference stays valid when the vector grows.
    auto at = std::lower_bound(Children.begin(), Children.end(), std::wstring_view(name), ChildLess);
    if (at != Children.end() && (*at)->Name == name)
        DuplicateNames = true;
    auto child = std::make_unique<Node>();
    child->Name = std::move(name);
    return **Children.insert(at, std::move(child));
}

const CReadOnlyXMLTree::Node* CReadOnlyXMLTree::Node::FindChild(std::wstring_view name) const
{
    auto at = std::lower_bound(Children.begin(), Children.end(), name, ChildLess);
    return at != Children.end() && (*at)->Name == name ? at->get() : nullptr;
}

// Fills one node: attributes, text, and a new node with its own receiver for
// every child element.
class CReadOnlyXMLTree::CNodeReceiver : public CBaseXmlEntityReceiver {
public:
    explicit CNodeReceiver(Node& node) : m_node(node) {}

    // A repeated attribute name keeps the last value.
    HRESULT STDMETHODCALLTYPE OnAttribute(CXMLParseContext&, std::wstring_view name, std::wstring_view value) override
    {
        m_node.Attributes[std::wstring(name)] = std::wstring(value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnText(CXMLParseContext&, std::wstring_view text) override
    {
        // Pieces, whitespace included, are appended in document order.
        m_node.Text.append(text);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetChildReceiver(CXMLParseContext&, std::wstring_view name,
                                               IXMLEntityReceiver** child) override
    {
        // The child node exists before its receiver, and the out pointer carries the reference
        // added below for the caller.
        Node& node = m_node.AddChild(std::wstring(name));
        *child = new CUnknownFoundation<CNodeReceiver>(node);
        (*child)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFlags(DWORD* flags) override
    {
        *flags = XMLRF_ATTRIBUTES | XMLRF_TEXT | XMLRF_CHILDREN | XMLRF_START_END | XMLRF_WHITESPACE;
        return S_OK;
    }

private:
    Node& m_node;
};

XMLReceiverPtr CReadOnlyXMLTree::GetRootReceiver(std::wstring_view name)
{
    // The receiver refers to *m_building, so m_building must stay alive until the parse returns.
    m_building = std::make_unique<Node>();
    m_building->Name = std::wstring(name);
    return XMLReceiverPtr(new CUnknownFoundation<CNodeReceiver>(*m_building));
}

HRESULT CReadOnlyXMLTree::Parse(ISequentialStream* stream)
{
    m_root.reset();
    m_building.reset();
    // On failure m_root stays null, so GetValue returns false instead of reading a half-built
    // tree.
    HRESULT hr = CXMLParser::Parse(stream, this);
    if (SUCCEEDED(hr))
        m_root = std::move(m_building);
    m_building.reset();
    return hr;
}

HRESULT CReadOnlyXMLTree::ParseFile(const std::wstring& path)
{
    m_root.reset();
    m_building.reset();
    HRESULT hr = CXMLParser::ParseFile(path, this);
    if (SUCCEEDED(hr))
        m_root = std::move(m_building);
    m_building.reset();
    return hr;
}

bool CReadOnlyXMLTree::GetValue(std::wstring_view path, std::wstring& value) const
{
    // Malformed paths are checked before m_root, so they throw even with no tree loaded; an empty
    // path or one starting with a separator fails here.
    std::vector<Token> tokens = ParsePath(path);
    if (tokens.empty() || tokens.front().kind != TokenKind::Name)
        throw CMessageException(kInvalidXmlPath);
    if (!m_root)
        return false;
    // A wrong first name throws instead of returning false, while "root" matches any document
    // element.
    if (tokens.front().name != m_root->Name && tokens.front().name != L"root")
        throw CMessageException(kInvalidXmlPath);

    const Node* node = m_root.get();
    for (size_t i = 1; i < tokens.size(); ++i) {
        if (tokens[i].kind == TokenKind::Attribute) {
            auto it = node->Attributes.find(std::wstring(tokens[i].name));
            if (it == node->Attributes.end())
                return false;
            value = it->second;
            return true;
        }
        node = node->FindChild(tokens[i].name);
        if (!node)
            return false;
    }
    // An element's value is its concatenated Text, surrounding whitespace included.
    value = node->Text;
    return true;
}

bool CReadOnlyXMLTree::Exists(std::wstring_view path) const
{
    std::wstring ignored;
    // This shares GetValue's exceptions for malformed paths.
    return GetValue(path, ignored);
}
