/*
 * Tests CReadOnlyXMLTree, which parses a document into nodes and answers path queries. Slashes
 * step through child elements, a colon names an attribute, and the first step must be the root's
 * name or "root". Each test starts from the parsed kDocument. ErrorOf turns the CMessageException
 * that a malformed path raises into its message.
 */
#include "XmlTestSupport.h"
#include "base/LoggingExceptions.h"
#include "resources/ReadOnlyXMLTree.h"
#include <gtest/gtest.h>

namespace {

const char kDocument[] =
    "<application id=\"KVREG\">\n"
    "  <configuration>\n"
    "    <version> 1.2 </version>\n"
    "    <brand>Velmark</brand>\n"
    "  </configuration>\n"
    "  <dup>first</dup><dup>second</dup>\n"
    "</application>";

// Returns "(no error)" whenever GetValue returns normally, whether or not the path was found.
std::wstring ErrorOf(const CReadOnlyXMLTree& tree, std::wstring_view path)
{
    std::wstring value;
    try {
        tree.GetValue(path, value);
    } catch (const CMessageException& e) {
        return e.Message();
    }
    return L"(no error)";
}

class ReadOnlyXMLTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TextStream stream(kDocument);
        ASSERT_EQ(tree.Parse(stream.get()), S_OK);
    }
    CReadOnlyXMLTree tree;
};

} // namespace

TEST_F(ReadOnlyXMLTreeTest, AnswersPathQueries)
{
    struct Case {
        const wchar_t* path;
        bool found;
        const wchar_t* value;
    } cases[] = {
        {L"application:id", true, L"KVREG"},
        {L"application/configuration/version", true, L" 1.2 "},
        {L"root/configuration/brand", true, L"Velmark"},
        {L"root:id", true, L"KVREG"},
        {L"application/configuration:id", false, L""},
        {L"application/configuration/missing", false, L""},
        {L"application/missing/version", false, L""},
        {L"application:missing", false, L""},
    };
    // Values keep their whitespace, as " 1.2 " shows. configuration:id is not found because
    // configuration has no id attribute. Exists must agree with GetValue on every path.
    for (const Case& c : cases) {
        std::wstring value;
        EXPECT_EQ(tree.GetValue(c.path, value), c.found) << c.path;
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.path;
        }
        EXPECT_EQ(tree.Exists(c.path), c.found) << c.path;
    }
}

TEST_F(ReadOnlyXMLTreeTest, TheTextOfAnElementIncludesTheWhitespaceBetweenItsChildren)
{
    std::wstring value;
    ASSERT_TRUE(tree.GetValue(L"application/configuration", value));
    // Only the newlines and indentation between the children are kept, not the children's own
    // text.
    EXPECT_EQ(value, L"\n    \n    \n  ");
}

TEST_F(ReadOnlyXMLTreeTest, MalformedPathsRaiseTheirErrors)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* error;
    } cases[] = {
        {L"", L"invalid XML path"},
        {L"other/configuration/version", L"invalid XML path"},
        {L"Application:id", L"invalid XML path"},
        {L"/configuration", L"invalid XML path"},
        {L":id", L"invalid XML path"},
        {L"application//version", L"invalid path passed to ParsePath"},
        {L"application:id/x", L"invalid path passed to ParsePath"},
        {L"application:id:x", L"invalid path passed to ParsePath"},
        {L"application/", L"invalid path passed to ParsePath"},
    };
    // A wrong or differently cased first step, or a path that starts with a separator, gives
    // "invalid XML path". An empty step, a step after an attribute, or a trailing slash gives the
    // ParsePath error.
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(tree, c.path), c.error) << c.path;
}

TEST_F(ReadOnlyXMLTreeTest, ChildrenAreSortedByNameAndDuplicatesAreMarked)
{
    const CReadOnlyXMLTree::Node* root = tree.Root();
    ASSERT_NE(root, nullptr);
    // Both dup elements are kept, sorted after configuration.
    ASSERT_EQ(root->Children.size(), 3u);
    EXPECT_EQ(root->Children[0]->Name, L"configuration");
    EXPECT_EQ(root->Children[1]->Name, L"dup");
    EXPECT_EQ(root->Children[2]->Name, L"dup");
    // DuplicateNames is set on the parent whose children repeat a name, not on the children.
    EXPECT_TRUE(root->DuplicateNames);
    EXPECT_FALSE(root->Children[0]->DuplicateNames);
    std::wstring value;
    // A path through a repeated name still yields a value.
    EXPECT_TRUE(tree.GetValue(L"application/dup", value));
}

TEST_F(ReadOnlyXMLTreeTest, ANewParseReplacesTheTreeAndAFailedOneLeavesNone)
{
    TextStream other("<other><x>1</x></other>");
    ASSERT_EQ(tree.Parse(other.get()), S_OK);
    std::wstring value;
    EXPECT_TRUE(tree.GetValue(L"other/x", value));
    // The old root name no longer matches, so the path is rejected as malformed.
    EXPECT_EQ(ErrorOf(tree, L"application:id"), L"invalid XML path");

    TextStream broken("<other><x>1</x>");
    EXPECT_TRUE(FAILED(tree.Parse(broken.get())));
    // A failed parse leaves no root, so even a "root" path finds nothing.
    EXPECT_EQ(tree.Root(), nullptr);
    EXPECT_FALSE(tree.GetValue(L"root/x", value));
}
