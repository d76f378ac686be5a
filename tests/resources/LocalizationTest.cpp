/*
 * Tests for the localization layer: CLocalizationMap loading string tables from XML, Lookup
 * filling placeholders from per-call values, a formatter context and the map itself,
 * ValidateLanguage reporting, the built-in English table, and the application-wide text functions
 * that read language files from the installation's Languages folder. The helpers wrap string
 * elements in an application document, load that from a text stream, and read a text back with a
 * marker for an absent id. ReportCapture holds a reporter for the length of a scope, so tests can
 * compare the exact messages. ApplicationTextsTest points the global installation at a scratch
 * folder and resets the application strings around each test.
 */
#include "XmlTestSupport.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "common/Scratch.h"
#include "resource_ids.h"
#include "resources/DataResource.h"
#include "resources/Localization.h"
#include <gtest/gtest.h>
#include <map>

namespace {

std::string LanguageXml(const std::string& strings)
{
    // Adds the declaration and the application root, so tests write only the string entries.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n" + strings + "</application>\n";
}

// overwrite defaults to true, so a later load replaces texts with the same id unless the caller
// passes false.
bool LoadText(CLocalizationMap& map, const std::string& xml, bool overwrite = true)
{
    // The stream is local, so it lives only for this one load.
    TextStream stream(xml);
    return map.LoadXMLFile(stream.get(), overwrite);
}

std::wstring Text(const CLocalizationMap& map, const wchar_t* id)
{
    const std::wstring* text = map.Find(id);
    // "(missing)" marks an absent id, so EXPECT_EQ can print it beside the expected text instead
    // of dereferencing null.
    return text ? *text : L"(missing)";
}

// Captures what ValidateLanguage reports while alive.
class ReportCapture {
public:
    // The lambda captures this, so each message lands in this object's vector for as long as the
    // reporter stays registered.
    ReportCapture()
    {
        SetLanguageErrorReporter([this](const std::wstring& m) { messages.push_back(m); });
    }
    // Clearing the reporter on destruction keeps a later report from writing into a destroyed
    // vector.
    ~ReportCapture() { SetLanguageErrorReporter(nullptr); }
    std::vector<std::wstring> messages;
};

} // namespace

TEST(Localization, LoadsTextsWithLineBreaksAndNoBreakSpaces)
{
    CLocalizationMap map;
    // Each element tests one rule: br becomes CRLF, both &nbsp; and <nbsp/> become U+00A0, an
    // upper-case ID attribute is accepted, a string inside a group is still found, a child element
    // such as b adds nothing while the whitespace around it is kept, and a string without an id is
    // dropped.
    ASSERT_TRUE(LoadText(map, LanguageXml(
        "<string id=\"A\">one<br/>two</string>\n"
        "<string ID=\"B\">x&nbsp;y<nbsp/>z</string>\n"
        "<group><string id=\"C\">  kept  <b>not part of the text</b> </string></group>\n"
        "<string>no id</string>\n")));
    EXPECT_EQ(Text(map, L"A"), L"one\r\ntwo");
    EXPECT_EQ(Text(map, L"B"), L"x\u00A0y\u00A0z");
    // The two spaces after "kept" plus the one after </b> give the three trailing spaces.
    EXPECT_EQ(Text(map, L"C"), L"  kept   ");
    // A, B and C make three entries; the id-less string adds none.
    EXPECT_EQ(map.Entries().size(), 3u);
    EXPECT_EQ(Text(map, L"a"), L"(missing)");   // ids are case-sensitive
}

TEST(Localization, OverwriteDecidesWhetherANewTextReplacesTheOld)
{
    CLocalizationMap map;
    ASSERT_TRUE(LoadText(map, LanguageXml("<string id=\"A\">old</string><string id=\"B\">b</string>")));
    // With overwrite false, A keeps "old" while the new id C is still added.
    ASSERT_TRUE(LoadText(map, LanguageXml("<string id=\"A\">new</string><string id=\"C\">c</string>"), false));
    EXPECT_EQ(Text(map, L"A"), L"old");
    EXPECT_EQ(Text(map, L"C"), L"c");
    ASSERT_TRUE(LoadText(map, LanguageXml("<string id=\"A\">new</string>"), true));
    EXPECT_EQ(Text(map, L"A"), L"new");
    // An unclosed application root makes the load fail.
    EXPECT_FALSE(LoadText(map, "<application><string id=\"D\">d</string>"));
}

TEST(Localization, LookupFillsPlaceholders)
{
    CLocalizationMap map;
    map.Set(L"PRIVS", L"|PROGRAM| must be run with administrative privileges. It will now be restarted with the "
                      L"necessary privileges.");
    map.Set(L"DAYS", L"|NUM_DAYS| Days Ago");
    map.Set(L"ONE_BAR", L"a | b");
    map.Set(L"THREE_BARS", L"|a|b|c");
    map.Set(L"NESTED", L"[|INNER|]");
    map.Set(L"INNER", L"<|PROGRAM|>");
    map.Set(L"UNKNOWN_INSIDE", L"x |NOPE| y");
    map.Set(L"EMPTY_NAME", L"a||b");
    map.Set(L"SELF", L"x|SELF|y");
    map.Set(L"PING", L"ping |PONG|");
    map.Set(L"PONG", L"pong |PING|");
    map.Set(L"PROGRAM", L"from the map");   // the context's value comes first

    CLocalizationFormatterContext context;
    std::wstring program = L"Kelvane";
    context.SetParameter(L"PROGRAM", std::make_shared<TFormatParameter<std::wstring>>(program));
    int days = 4;
    context.SetParameter(L"CTX_DAYS", std::make_shared<TFormatParameter<int>>(days));

    // Each case gives an id, the per-call values, whether Lookup should report the id as found,
    // and the expected output.
    struct Case {
        const wchar_t* id;
        FormatValues values;
        bool found;
        const wchar_t* expected;
    } cases[] = {
        {L"PRIVS", {}, true, L"Kelvane must be run with administrative privileges. It will now be restarted with the "
                             L"necessary privileges."},
        {L"DAYS", {{L"NUM_DAYS", 3}}, true, L"3 Days Ago"},
        {L"DAYS", {}, true, L"|NUM_DAYS| Days Ago"},
        {L"ONE_BAR", {}, true, L"a | b"},
        {L"THREE_BARS", {}, true, L"|a|b|c"},
        {L"NESTED", {}, true, L"[<Kelvane>]"},
        {L"NESTED", {{L"INNER", L"per call"}}, true, L"[per call]"},
        {L"UNKNOWN_INSIDE", {}, true, L"x |NOPE| y"},
        {L"EMPTY_NAME", {}, true, L"a||b"},
        {L"SELF", {}, true, L"x|SELF|y"},
        {L"PING", {}, true, L"ping pong |PING|"},
        {L"CTX_DAYS", {}, true, L"4"},
        {L"XYZ", {}, false, L"|XYZ|"},
        // Values are used as they are: bars in a value are not placeholders.
        {L"DAYS", {{L"NUM_DAYS", L"C:\\a|PROGRAM|b"}}, true, L"C:\\a|PROGRAM|b Days Ago"},
    };
    for (const Case& c : cases) {
        std::wstring out;
        // The cases show the rules: a per-call value wins over a map entry, as NESTED with INNER
        // shows, and the context wins over the map; map entries are filled in turn; an unknown
        // name, an empty name or a lone bar is left as it is; SELF stays unfilled and PING stops
        // after one level; an absent id returns false and the id between bars.
        EXPECT_EQ(map.Lookup(c.id, out, &c.values, &context), c.found) << c.id;
        EXPECT_EQ(out, c.expected) << c.id;
    }
    program = L"Renamed";   // a changeable parameter writes its current value
    std::wstring out;
    // nullptr values: Lookup works without per-call values.
    map.Lookup(L"INNER", out, nullptr, &context);
    EXPECT_EQ(out, L"<Renamed>");
}

TEST(Localization, ValidateLanguageReportsMonthsAndUnevenBars)
{
    CLocalizationMap map;
    map.Set(L"File_Languagename", L"Deutsch");
    map.Set(L"File_Languagename_EN", L"German");
    // Eleven months instead of twelve trigger the delimited-list report.
    map.Set(L"MONTHS", L"Jan,Feb,Mar,Apr,Mai,Jun,Jul,Aug,Sep,Okt,Nov");
    map.Set(L"GOOD", L"|PROGRAM| ok");
    // The single bar gives an odd count, which is the second report.
    map.Set(L"BAD", L"|PROGRAM ok");
    {
        ReportCapture capture;
        // Each message names the language as File_Languagename followed by File_Languagename_EN in
        // parentheses.
        EXPECT_FALSE(ValidateLanguage(map));
        EXPECT_EQ(capture.messages,
                  (std::vector<std::wstring>{
                      L"Language error in Deutsch (German):\nDelimited list 'MONTHS' contains 11 ',' delimited items "
                      L"(should be 12)",
                      L"Language error in Deutsch (German):\nString '|PROGRAM ok' has an uneven number of '|' "
                      L"delimiters."}));
    }
    // With twelve items and no lone bar, the same map passes and nothing is reported.
    map.Set(L"MONTHS", L"Jan,Feb,Mar,Apr,Mai,Jun,Jul,Aug,Sep,Okt,Nov,Dez");
    map.Set(L"BAD", L"fixed");
    // A new capture, because the first one went out of scope at the closing brace and removed the
    // reporter.
    ReportCapture capture;
    EXPECT_TRUE(ValidateLanguage(map));
    EXPECT_TRUE(capture.messages.empty());
}

TEST(Localization, TheBuiltInEnglishTableHoldsEveryTextTheEngineShows)
{
    // IDR_LANGUAGE_EN is the English table stored as a data resource in the binary.
    TRefPtr<IStream> table = OpenDataResource(IDR_LANGUAGE_EN);
    ASSERT_TRUE(table);
    CLocalizationMap map;
    ASSERT_TRUE(map.LoadXMLFile(table.get(), false));

    std::vector<std::wstring> ids = {L"File_Languagename", L"File_Languagename_EN", L"MONTHS", L"RESTORE_PT_OFF",
                                     L"RC_NO_PRIVS", L"SR_DETAILS_UNINSTALL", L"SR_DETAILS_EMPTYKEYS",
                                     L"SR_DETAILS_CLSIDTYPELIB", L"SR_DETAILS_COMACTIVE", L"COMACTIVEX", L"UNINSTALL",
                                     L"FONTS", L"SHAREDDLLS", L"APPPATHS", L"HELPINFO", L"WINSTARTUPS", L"FILEPATHREFS",
                                     L"PRGSHORTCUTS", L"EMPTYKEYS", L"FILEASSOCIAS", L"SHAREDFOLDERS", L"INVALIDKEYS",
                                     L"SOUNDAPPS", L"CLSTYPLIBS"};
    // Adds sixteen ids: a header and a details text for each of four statuses, each with and
    // without the _F suffix.
    for (const wchar_t* status : {L"EMPTY", L"REF_NOT_FOUND", L"REF_INVALID", L"IS_INVALID"}) {
        for (const wchar_t* field : {L"", L"_F"}) {
            ids.push_back(std::wstring(L"SR_ITEM_HEADER_") + status + field);
            ids.push_back(std::wstring(L"SR_ITEM_DETAILS_") + status + field);
        }
    }
    for (const std::wstring& id : ids)
        EXPECT_NE(map.Find(id), nullptr) << "missing " << std::string(id.begin(), id.end());
    EXPECT_EQ(Text(map, L"MONTHS"), L"Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec");
    EXPECT_EQ(Text(map, L"SOUNDAPPS"), L"Sound & App Events");
    // The results list closes its bold header through PROBLEM_TXT.
    for (const wchar_t* id : {L"SR_DETAILS_UNINSTALL", L"SR_DETAILS_EMPTYKEYS", L"SR_DETAILS_CLSIDTYPELIB",
                              L"SR_DETAILS_COMACTIVE"}) {
        std::wstring text = Text(map, id);
        // 13 is the length of "|PROBLEM_TXT|", so the text must end with that placeholder.
        EXPECT_EQ(text.substr(text.size() - 13), L"|PROBLEM_TXT|") << id;
    }

    ReportCapture capture;
    EXPECT_TRUE(ValidateLanguage(map));
    EXPECT_TRUE(capture.messages.empty());

    // Texts with a field name the field; all of them name the structure.
    std::wstring out;
    FormatValues values{{L"STRUCT_TYPE", L"CLSID"}, {L"FIELD", L"Inproc Server32"}};
    // No context is passed. The last check finds no bar left, so every placeholder in this text
    // was filled.
    map.Lookup(L"SR_ITEM_HEADER_REF_NOT_FOUND_F", out, &values);
    EXPECT_NE(out.find(L"Inproc Server32"), std::wstring::npos);
    EXPECT_NE(out.find(L"CLSID"), std::wstring::npos);
    EXPECT_EQ(out.find(L'|'), std::wstring::npos);
}

// ---- the application's texts ----

class ApplicationTextsTest : public ::testing::Test {
protected:
    // The scratch folder for each test is named ApplicationTexts.
    ApplicationTextsTest() : dir(L"ApplicationTexts") {}
    void SetUp() override
    {
        // Installation() is global state, so a copy is kept for TearDown to restore for later
        // tests.
        saved = Installation();
        Installation().ProgramFolder = dir.Path();
        Installation().ProgramName = L"Kelvane";
        Installation().Brand = L"Velmark";
        Installation().Version = L"9.8.7";
        // Resetting here and in TearDown keeps texts loaded by one test from answering in the
        // next.
        ResetApplicationStrings();
    }
    void TearDown() override
    {
        ResetApplicationStrings();
        Installation() = saved;
    }
    void WriteLanguage(const wchar_t* name, const std::string& strings)
    {
        // Language files go in the Languages subfolder of ProgramFolder, which SetUp pointed at
        // the scratch directory.
        dir.CreateFile(std::wstring(L"Languages\\") + name, LanguageXml(strings));
    }

    ScratchDir dir;
    CInstallation saved;
};

TEST_F(ApplicationTextsTest, MissingIdsComeFromEnglishThenTheBuiltInTableEachReadOnce)
{
    // The German file has only HELLO, so ONLY_EN must come from the English file.
    WriteLanguage(L"Language_DE.xml", "<string id=\"HELLO\">Hallo |PROGRAM|</string>");
    WriteLanguage(L"Language_EN.xml", "<string id=\"HELLO\">Hello</string><string id=\"ONLY_EN\">English</string>");
    ASSERT_TRUE(LoadApplicationLanguage(L"DE"));

    // PROGRAM is filled from Installation().ProgramName.
    EXPECT_EQ(GetText(L"HELLO"), L"Hallo Kelvane");
    EXPECT_EQ(GetText(L"ONLY_EN"), L"English");
    // The English file is not read again: a text added to it later stays unknown.
    WriteLanguage(L"Language_EN.xml", "<string id=\"LATER\">later</string>");
    EXPECT_EQ(GetText(L"LATER"), L"|LATER|");
    // The built-in table was taken in on the way.
    EXPECT_EQ(GetText(L"MONTHS"), L"Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec");
    // An id found nowhere comes back between bars.
    EXPECT_EQ(GetText(L"XYZ"), L"|XYZ|");
    EXPECT_EQ(GetText(L"RC_NO_PRIVS"), L"Kelvane must be run with administrative privileges. It will now be "
                                       L"restarted with the necessary privileges.");
}

TEST_F(ApplicationTextsTest, WithoutAnyLanguageFileTheBuiltInTableAnswers)
{
    // With no language files, loading fails, but GetText still answers from the built-in table.
    EXPECT_FALSE(LoadApplicationLanguage(L"EN"));
    EXPECT_EQ(GetText(L"FONTS"), L"Font Entries");
    // GetText takes per-call values as its second argument.
    std::wstring details = GetText(L"SR_DETAILS_UNINSTALL", {{L"VAL_NAME", L"c:\\gone\\uninst.exe"}});
    EXPECT_NE(details.find(L"c:\\gone\\uninst.exe"), std::wstring::npos) << std::string(details.begin(), details.end());
}

TEST_F(ApplicationTextsTest, TheContextCarriesTheInstallationValues)
{
    WriteLanguage(L"Language_EN.xml",
                  "<string id=\"ABOUT\">|PROGRAM| |INSTALL_VERSION| by |BRAND| (|CompanyName|)|BR|end</string>");
    ASSERT_TRUE(LoadApplicationLanguage(L"EN"));
    // CompanyName is filled with the program name, not the brand, and BR becomes CRLF.
    EXPECT_EQ(GetText(L"ABOUT"), L"Kelvane 9.8.7 by Velmark (Kelvane)\r\nend");
}

TEST_F(ApplicationTextsTest, ListLanguagesTakesTheCodeFromTheFileName)
{
    WriteLanguage(L"Language_DE.xml", "<string id=\"File_Languagename\">Deutsch</string>"
                                      "<string id=\"File_Languagename_EN\">German</string>"
                                      "<string id=\"MONTHS\">Jan</string>");
    WriteLanguage(L"Language_EN.xml", "<string id=\"File_Languagename\">English</string>"
                                      "<string id=\"File_Languagename_EN\">English</string>");
    // The unclosed string makes this file unparsable, and it is left out of the list. The .bak
    // file is left out because its name does not end in .xml. NONAME has no name entries, so it is
    // listed with the raw ids as its names.
    WriteLanguage(L"Language_XX.xml", "<string id=\"broken\">");
    dir.CreateFile(L"Languages\\Language_FR.xml.bak", LanguageXml(""));
    WriteLanguage(L"Language_NONAME.xml", "");

    ReportCapture capture;
    std::vector<LanguageInfo> languages = ListLanguages(false);
    std::map<std::wstring, std::wstring> byCode;
    for (const LanguageInfo& l : languages)
        byCode[l.Code] = l.DisplayName();
    EXPECT_EQ(byCode, (std::map<std::wstring, std::wstring>{{L"DE", L"Deutsch (German)"},
                                                            {L"EN", L"English (English)"},
                                                            {L"NONAME", L"File_Languagename (File_Languagename_EN)"}}));
    // Listing with false reports nothing.
    EXPECT_TRUE(capture.messages.empty());

    // With true, each listed language is checked. Only German's one-item MONTHS is reported; files
    // without MONTHS raise nothing.
    ListLanguages(true);
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(capture.messages[0], L"Language error in Deutsch (German):\nDelimited list 'MONTHS' contains 1 ',' "
                                   L"delimited items (should be 12)");
}
