/*
 * Tests CXMLParser's dispatch of element events to receivers. Root receivers claim the document
 * element by name, element receivers claim elements by name where no enclosing receiver takes
 * them, and each receiver's flags choose which start, end, attribute and text events it gets.
 * Recorder writes events into a Log, so tests can compare their order. Further tests cover
 * discarded subtrees, structured child maps, failing receivers, the caller pointer, malformed
 * input, refusal of document type declarations, and file and encoding handling.
 */
#include "XmlTestSupport.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <random>

namespace {

// kAll asks for every event kind except whitespace-only text, which needs XMLRF_WHITESPACE as
// well.
constexpr DWORD kAll = XMLRF_ATTRIBUTES | XMLRF_TEXT | XMLRF_START_END;
using Log = std::vector<std::wstring>;

HRESULT ParseText(CXMLParser& parser, const std::string& xml, void* caller = nullptr)
{
    TextStream stream(xml);
    // The caller pointer reaches receivers through the parse context.
    return parser.Parse(stream.get(), caller);
}

} // namespace

TEST(XMLParser, AnUnclaimedElementIsTransparentToAReceiverBelowIt)
{
    Log log;
    CXMLParser parser;
    parser.RegisterElementReceiver(L"b", Recorder(log, kAll));
    ASSERT_EQ(ParseText(parser, "<a><b>x</b></a>"), S_OK);
    // a has no receiver, yet b inside it gets all of its events.
    EXPECT_EQ(log, (Log{L"start b", L"text x", L"end"}));
}

TEST(XMLParser, DeliversEventsInDocumentOrderAndClosesEmptyElementsAtOnce)
{
    Log log;
    CXMLParser parser;
    parser.RegisterRootReceiver(L"doc", Recorder(log, kAll));
    parser.RegisterElementReceiver(L"e", Recorder(log, kAll));
    ASSERT_EQ(ParseText(parser, "<?xml version=\"1.0\"?>\n<doc z=\"1\" a=\"x &amp; y\">t1<e k=\"v\"/>t2</doc>"), S_OK);
    // Attributes arrive in document order, z before a, with entities decoded, and the empty
    // element e ends right after its attribute.
    EXPECT_EQ(log, (Log{L"start doc", L"attr z=1", L"attr a=x & y", L"text t1", L"start e", L"attr k=v", L"end",
                        L"text t2", L"end"}));
}

TEST(XMLParser, FlagsChooseWhatIsDelivered)
{
    const std::string xml = "<r a=\"1\">\n  <i>x</i>\n</r>";
    struct Case {
        DWORD flags;
        Log expected;
    } cases[] = {
        {0, {}},
        {XMLRF_START_END, {L"start r", L"end"}},
        {XMLRF_ATTRIBUTES, {L"attr a=1"}},
        {XMLRF_TEXT, {}},                                     // only whitespace directly inside
        {XMLRF_TEXT | XMLRF_WHITESPACE, {L"text \n  ", L"text \n"}},
    };
    // Each case uses a new parser, so no receiver from an earlier case remains.
    for (const Case& c : cases) {
        Log log;
        CXMLParser parser;
        parser.RegisterRootReceiver(L"r", Recorder(log, c.flags));
        ASSERT_EQ(ParseText(parser, xml), S_OK);
        EXPECT_EQ(log, c.expected) << "flags " << c.flags;
    }
}

TEST(XMLParser, TextInCDataCommentsAndProcessingInstructionsIsNotDelivered)
{
    Log log;
    CXMLParser parser;
    parser.RegisterElementReceiver(L"b", Recorder(log, XMLRF_TEXT));
    ASSERT_EQ(ParseText(parser, "<a><b>x<![CDATA[hidden]]><!-- note --><?pi data?>y</b></a>"), S_OK);
    // x and y arrive as separate text events, split by the markup between them.
    EXPECT_EQ(log, (Log{L"text x", L"text y"}));
}

TEST(XMLParser, NothingBelowADiscardedElementReachesARegisteredReceiver)
{
    const std::string xml = "<root><skip><b>1</b><c><d><b>2</b></d></c></skip><b>3</b><keep><b>4</b></keep></root>";
    // Discarded by the parent's child map, and by a discard receiver registered for the element.
    for (int way = 0; way < 2; ++way) {
        Log log;
        CXMLParser parser;
        auto root = new CUnknownFoundation<CStructuredXmlEntityReceiver>();
        parser.RegisterRootReceiver(L"root", XMLReceiverPtr(root));
        if (way == 0)
            root->MapChild(L"skip", nullptr);
        else
            parser.RegisterElementReceiver(L"skip", XMLReceiverPtr(new CUnknownFoundation<CDiscardXmlEntityReceiver>()));
        parser.RegisterElementReceiver(L"b", Recorder(log, XMLRF_TEXT));
        ASSERT_EQ(ParseText(parser, xml), S_OK);
        // Both b elements inside skip stay silent, even the deeply nested one; 3 and 4 arrive.
        EXPECT_EQ(log, (Log{L"text 3", L"text 4"})) << "way " << way;
    }
}

TEST(XMLParser, AStructuredReceiverRoutesMappedChildrenAndLeavesOthersToTheParser)
{
    Log mapped, registered;
    CXMLParser parser;
    auto root = new CUnknownFoundation<CStructuredXmlEntityReceiver>();
    // x directly under r goes to this recorder, not to the parser's registered one.
    root->MapChild(L"x", Recorder(mapped, XMLRF_TEXT));
    parser.RegisterRootReceiver(L"r", XMLReceiverPtr(root));
    parser.RegisterElementReceiver(L"x", Recorder(registered, XMLRF_TEXT));
    parser.RegisterElementReceiver(L"y", Recorder(registered, XMLRF_TEXT));
    ASSERT_EQ(ParseText(parser, "<r><x>1</x><y>2</y><z><x>3</x></z></r>"), S_OK);
    // x under r is the map's; y is unmapped; x under the unclaimed z is the parser's.
    EXPECT_EQ(mapped, (Log{L"text 1"}));
    EXPECT_EQ(registered, (Log{L"text 2", L"text 3"}));
}

TEST(XMLParser, AFailingReceiverStopsTheParseWithItsStatus)
{
    // Counts attribute calls and fails the parse when a value is "bad".
    class CFailing : public CBaseXmlEntityReceiver {
    public:
        explicit CFailing(int& calls) : m_calls(calls) {}
        HRESULT STDMETHODCALLTYPE OnAttribute(CXMLParseContext&, std::wstring_view, std::wstring_view value) override
        {
            ++m_calls;
            return value == L"bad" ? E_ABORT : S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetFlags(DWORD* flags) override
        {
            *flags = XMLRF_ATTRIBUTES;
            return S_OK;
        }

    private:
        int& m_calls;
    };
    int calls = 0;
    CXMLParser parser;
    parser.RegisterElementReceiver(L"i", XMLReceiverPtr(new CUnknownFoundation<CFailing>(calls)));
    EXPECT_EQ(ParseText(parser, "<r><i a=\"ok\"/><i a=\"bad\"/><i a=\"never\"/></r>"), E_ABORT);
    // Two calls: the third i is never reached after the failure.
    EXPECT_EQ(calls, 2);
}

TEST(XMLParser, TheCallerValueReachesEveryReceiver)
{
    class CCounting : public CBaseXmlEntityReceiver {
    public:
        HRESULT STDMETHODCALLTYPE OnElementStart(CXMLParseContext& context, std::wstring_view) override
        {
            // CallerAs<int> gives back the pointer passed to Parse as an int*.
            ++*context.CallerAs<int>();
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetFlags(DWORD* flags) override
        {
            *flags = XMLRF_START_END;
            return S_OK;
        }
    };
    int count = 0;
    CXMLParser parser;
    parser.RegisterElementReceiver(L"i", XMLReceiverPtr(new CUnknownFoundation<CCounting>()));
    ASSERT_EQ(ParseText(parser, "<r><i/><x><i/></x></r>", &count), S_OK);
    // Both i elements are counted, including the one inside the unclaimed x.
    EXPECT_EQ(count, 2);
}

// Malformed input of every kind ends in an error status, never a crash or a hang.
TEST(XMLParser, MalformedDocumentsFailCleanly)
{
    // The fixed seed makes the random bytes the same on every run.
    std::mt19937 rng(7);
    std::string junk(10 * 1024 * 1024, '\0');
    for (char& c : junk)
        c = static_cast<char>(rng());
    std::string deep;
    // 100000 nested a elements that are never closed.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    std::string longText = "<a>" + std::string(10 * 1024 * 1024, 'x');

    struct Case {
        const char* name;
        std::string xml;
    } cases[] = {
        {"empty", ""},
        {"only a declaration", "<?xml version=\"1.0\"?>"},
        {"a declaration and a comment", "<?xml version=\"1.0\"?>\n<!-- c -->\n"},
        {"truncated in a tag", "<a><b>text</b><c attr=\"va"},
        {"truncated after a tag", "<a><b>text</b>"},
        {"mismatched tags", "<a><b></a></b>"},
        {"two document elements", "<a/><b/>"},
        {"document type", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"},
        {"truncated in text", "<a><b>text</b><b>te"},
        {"truncated in a comment", "<a><!-- note"},
        {"truncated in CDATA", "<a><![CDATA[x]]"},
        {"unclosed quote", "<a b=\"x>y</a>"},
        {"text outside", "just text"},
        {"Latin-1 bytes in UTF-8", std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><a>caf\xE9</a>")},
        {"8-bit bytes after a UTF-16 mark", std::string("\xFF\xFE<a>x</a>")},
        {"truncated UTF-16", std::string("\xFF\xFE<\0a\0>\0x\0", 10)},
        {"declared Latin-1", std::string("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>caf\xE9</a>")},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-no-such-charset\"?><a/>"},
        {"10 MB of random bytes", junk},
        {"100000 nested elements", deep},
        {"10 MB text never closed", longText},
    };
    for (const Case& c : cases) {
        Log log;
        CXMLParser parser;
        parser.RegisterElementReceiver(L"a", Recorder(log, kAll));
        HRESULT hr = ParseText(parser, c.xml);
        // On failure the status is printed in hex.
        EXPECT_TRUE(FAILED(hr)) << c.name << ": 0x" << std::hex << hr;
    }
}

TEST(XMLParser, ADocumentTypeDeclarationIsRefusedNotProcessed)
{
    CXMLParser parser;
    // The declaration is refused with WC_E_DTDPROHIBITED rather than processed.
    EXPECT_EQ(ParseText(parser, "<!DOCTYPE a SYSTEM \"file:///c:/windows/win.ini\"><a/>"),
              static_cast<HRESULT>(WC_E_DTDPROHIBITED));
}

TEST(XMLParser, ParseFileReportsAMissingFile)
{
    ScratchDir dir(L"XMLParserMissing");
    CXMLParser parser;
    // The folder exists but the file does not, giving ERROR_FILE_NOT_FOUND as an HRESULT.
    EXPECT_EQ(parser.ParseFile(dir.Path() + L"\\none.xml"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST(XMLParser, ParseFileReadsUtf8WithAndWithoutByteOrderMark)
{
    ScratchDir dir(L"XMLParserFile");
    for (std::string bom : {std::string(), std::string("\xEF\xBB\xBF")}) {
        // é is C3 A9 and 中 is E4 B8 AD in UTF-8; the second pass adds the UTF-8 byte order mark.
        std::wstring path = dir.CreateFile(L"doc.xml", bom + "<a>caf\xC3\xA9 \xE4\xB8\xAD</a>");
        Log log;
        CXMLParser parser;
        parser.RegisterElementReceiver(L"a", Recorder(log, XMLRF_TEXT));
        ASSERT_EQ(parser.ParseFile(path), S_OK);
        EXPECT_EQ(log, (Log{L"text caf\u00E9 \u4E2D"}));
    }
}

TEST(XMLParser, ReadsUtf16AndMarkupThatLooksUnfinished)
{
    struct Case {
        const char* name;
        std::string xml;
        Log expected;
    } cases[] = {
        {"UTF-16 with mark", std::string("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18), {L"text \u00E9"}},
        {"markup characters in quotes, comments and CDATA",
         "<a t=\"x>y\" u='/>'><!-- <a> --><![CDATA[<a>]]><?pi <a>?>z</a>", {L"attr t=x>y", L"attr u=/>", L"text z"}},
        {"empty root", "<a/>", {}},
        {"comment after the root", "<a>t</a><!-- end -->\n", {L"text t"}},
    };
    for (const Case& c : cases) {
        Log log;
        CXMLParser parser;
        // No start or end flags, so only attributes and text are logged.
        parser.RegisterElementReceiver(L"a", Recorder(log, XMLRF_ATTRIBUTES | XMLRF_TEXT));
        EXPECT_EQ(ParseText(parser, c.xml), S_OK) << c.name;
        EXPECT_EQ(log, c.expected) << c.name;
    }
}
