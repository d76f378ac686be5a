#pragma once
// A parser that keeps a small tree of the document and answers path
// queries: "application:id" (an attribute of the document element),
// "application/configuration/version" (the text of a grandchild); the first
// name may be "root" for whatever the document element is called.
#include "resources/XMLParser.h"
#include <map>
#include <memory>
#include <string>
#include <vector>

class CReadOnlyXMLTree : public CXMLParser {
public:
    struct Node {
        std::wstring Name;
        std::wstring Text;   // every text and whitespace piece directly inside
        std::map<std::wstring, std::wstring> Attributes;
        std::vector<std::unique_ptr<Node>> Children;   // sorted by name (code-unit order)
        bool DuplicateNames = false;

        // Inserts at the place a binary search by name finds.
        Node& AddChild(std::wstring name);
        // The child a binary search meets first; null when there is none.
        const Node* FindChild(std::wstring_view name) const;
    };

    // Replace any earlier tree; 0 on success, negative on failure (no tree then).
    HRESULT Parse(ISequentialStream* stream);
    HRESULT ParseFile(const std::wstring& path);

    // True when the path names an existing element or attribute; its text
    // or value goes to value. Throw CMessageException "invalid XML path" or
    // "invalid path passed to ParsePath" for malformed paths.
    bool GetValue(std::wstring_view path, std::wstring& value) const;
    bool Exists(std::wstring_view path) const;

    const Node* Root() const noexcept { return m_root.get(); }

protected:
    XMLReceiverPtr GetRootReceiver(std::wstring_view name) override;

private:
    class CNodeReceiver;
    std::unique_ptr<Node> m_root;
    std::unique_ptr<Node> m_building;
};
