/*
 * Tests CWhiteListSifter: loading whitelist XML from the built-in resource, from text, from files
 * and from a byte-complemented stream, merging duplicate keys, and sifting plain text, registry
 * problems and tagged subjects by category. A master sifter collects items, each with a category
 * mask. CreateCategorySifter derives a sifter for one category that consults only items carrying
 * that bit, and CreateFilter derives an incremental filter that is fed text piece by piece. The
 * helpers below build XML, read the items back as a text-to-mask map, and spell out the matching
 * rule by brute force for comparison. Tests that register sources or change Installation undo both
 * before their checks.
 */
#include "config/Installation.h"
#include "common/Scratch.h"
#include "exclusions/WhiteList.h"
#include "base/LoggingExceptions.h"
#include "resource_ids.h"
#include "resources/DataResource.h"
#include "resources/StreamAdapters.h"
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

// Category numbers as passed to Bit and CreateCategorySifter; only the ones used by name are
// declared, and categories 3, 5 and 6 appear below as bare numbers.
constexpr int kComActiveX = 0, kUninstall = 1, kFonts = 2, kAppPaths = 4, kFilePaths = 7, kEmptyKeys = 9,
              kTypeLibs = 14;
// One-bit mask for a category, e.g. Bit(kFilePaths) is 1 << 7 = 0x80.
constexpr DWORD Bit(int category) { return DWORD{1} << category; }

// Hands the string's bytes to LoadXml through a stream over the string's own buffer, so xml must
// live until the call returns; LoadXml's result is returned unchanged.
HRESULT LoadXmlText(CWhiteListSifter& sifter, const std::string& xml)
{
    TRefPtr<IStream> stream = CStreamOnFixedBuffer::Create(xml.data(), xml.size());
    return sifter.LoadXml(stream.get());
}

// Wraps item elements in an XML declaration and a whitelist root; items is pasted verbatim, so
// callers supply their own newlines.
std::string Whitelist(const std::string& items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<whitelist>\n" + items + "</whitelist>\n";
}

// The masks of the items, by text.
std::map<std::wstring, DWORD> Items(const CWhiteListSifter& sifter)
{
    // A std::map orders entries by text, so comparisons with expected maps do not depend on item
    // order.
    std::map<std::wstring, DWORD> items;
    for (const CWhiteListItem& item : sifter.Tree().Items())
        items[item.Text()] = item.Mask();
    return items;
}

// The matching rule written the slow, obvious way: from every start byte,
// the shortest key that begins there decides.
bool ReferenceMatch(const std::map<std::string, DWORD>& keys, const std::string& subject, DWORD query)
{
    // Lengths grow from 1 at each start, so the first key found is the shortest one beginning
    // there.
    for (size_t start = 0; start < subject.size(); ++start) {
        for (size_t length = 1; start + length <= subject.size(); ++length) {
            auto it = keys.find(subject.substr(start, length));
            if (it != keys.end()) {
                if (it->second & query)
                    return true;
                // That shortest key alone decides for this start: without a query bit, longer keys
                // here are skipped. With keys ABC (fonts) and ABCD (uninstall), subject xxABCDyy
                // and query uninstall, start 2 finds ABC, lacks the bit and never reaches ABCD.
                break;
            }
        }
    }
    // No start produced a key with a query bit; an empty subject reaches this at once.
    return false;
}

} // namespace

// Spot-checks IDR_WHITELIST by position, so editing that resource means updating the count and
// these indices.
TEST(WhiteList, TheBuiltInWhitelistHoldsItsItemsInOrder)
{
    CWhiteListSifter sifter;
    ASSERT_EQ(sifter.LoadXml(OpenDataResource(IDR_WHITELIST).get()), S_OK);
    const auto& items = sifter.Tree().Items();
    // The same 31 is assumed by the LoadWhitelist tests further down.
    ASSERT_EQ(items.size(), 31u);
    EXPECT_EQ(items[0].Text(), L"Software\\Citrix\\ICA Client");
    EXPECT_EQ(items[0].Mask(), Bit(kEmptyKeys));
    EXPECT_EQ(items[2].Text(), L"ACD Systems");
    EXPECT_EQ(items[2].Mask(), Bit(kFilePaths) | Bit(kAppPaths));
    EXPECT_EQ(items[3].Mask(), Bit(kTypeLibs));
    EXPECT_EQ(items[5].Text(), L"\\CLSID\\{C2F15A50-B844-4731-B9D5-719C7B0F0CFC}");
    EXPECT_EQ(items[8].Text(),
              L"hkey_users\\S-1-5-18\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\");
    EXPECT_EQ(items[30].Text(), L"\\Keyboard Layout\\");
    EXPECT_EQ(items[30].Mask(), Bit(kEmptyKeys));
}

TEST(WhiteList, TheBuiltInListExcludesSystemShellFoldersOnlyAsFilePaths)
{
    CWhiteListSifter master;
    ASSERT_EQ(master.LoadXml(OpenDataResource(IDR_WHITELIST).get()), S_OK);
    const wchar_t key[] = L"HKEY_USERS\\S-1-5-18\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    auto filePaths = master.CreateCategorySifter(kFilePaths);
    // The item's trailing backslash meets the backslash that SiftProblem puts between key and
    // value, and its lowercase hkey_users matches the uppercase subject because ASCII case is
    // ignored.
    const CWhiteListItem* item = filePaths->SiftProblem(key, L"AppData", L"C:\\windows\\system32\\config");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Text(),
              L"hkey_users\\S-1-5-18\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\");
    // Same subject, but the uninstall sifter looks only at items with that bit, which this item
    // lacks.
    EXPECT_EQ(master.CreateCategorySifter(kUninstall)->SiftProblem(key, L"AppData", L"C:\\x"), nullptr);
    // Another user's SID lacks the S-1-5-18 segment, so even the file-paths sifter finds nothing.
    EXPECT_EQ(master.CreateCategorySifter(kFilePaths)->SiftProblem(L"HKEY_USERS\\S-1-5-21-1\\Software\\App",
                                                                   L"AppData", L"C:\\x"),
              nullptr);
}

TEST(WhiteList, MatchesSubstringsIgnoringTheCaseOfAsciiLettersOnly)
{
    CWhiteListSifter sifter;
    // Surrounding spaces are trimmed; the backslashes at both ends stay part of the key.
    sifter.AddItem(L"  \\Software\\Vendor\\ ", kWhiteListAllCategories);
    sifter.AddItem(L"caf\u00E9", kWhiteListAllCategories);
    sifter.AddItem(L"\u00C9COLE", kWhiteListAllCategories);
    sifter.AddItem(L"\u4E2D\u6587", kWhiteListAllCategories);
    sifter.AddItem(L"   ", kWhiteListAllCategories);   // empty after trimming: nothing
    // Four items: the blank one was dropped and none of the others merged.
    EXPECT_EQ(sifter.Tree().ItemCount(), 4u);
    struct Case {
        const wchar_t* subject;
        bool match;
    } cases[] = {
        {L"HKLM\\SOFTWARE\\VENDOR\\Product|", true},
        {L"hkcu\\software\\vendor\\", true},
        {L"HKLM\\Software\\Vendor|", false},        // the trailing backslash is part of the key
        {L"\\Software\\Vendor\\", true},
        {L"C:\\Users\\CAF\u00E9\\x", true},          // ASCII letters in any case, é as written
        {L"C:\\Users\\CAF\u00C9\\x", false},
        {L"\u00E9cole", false},                       // É and é are different characters
        {L"\u00C9cole normale", true},
        {L"x\u4E2D\u6587y", true},
        {L"", false},
    };
    // PrintToString labels each failure with the subject that caused it.
    for (const Case& c : cases)
        EXPECT_EQ(sifter.SiftText(c.subject), c.match) << testing::PrintToString(std::wstring(c.subject));
}

// A key that begins another key hides it at that start, just as ReferenceMatch stops at the
// shortest key.
TEST(WhiteList, APathEndsAtTheFirstItemItMeets)
{
    CWhiteListSifter master;
    master.AddItem(L"ABC", Bit(kFonts));
    master.AddItem(L"ABCD", Bit(kUninstall));
    master.AddItem(L"BCDE", Bit(kUninstall));
    auto uninstall = master.CreateCategorySifter(kUninstall);
    auto fonts = master.CreateCategorySifter(kFonts);
    EXPECT_FALSE(uninstall->SiftText(L"xxABCDyy"));   // ABCD is hidden behind ABC
    EXPECT_TRUE(fonts->SiftText(L"xxABCDyy"));
    EXPECT_TRUE(uninstall->SiftText(L"xxABCDEyy"));   // BCDE starts elsewhere
    // The subject is exactly the fonts-only key, so the uninstall sifter rejects it.
    EXPECT_FALSE(uninstall->SiftText(L"ABC"));
}

TEST(WhiteList, TheSameKeyAddedTwiceIsOneItemWithBothMasks)
{
    CWhiteListSifter master;
    master.AddItem(L"Vendor\\Tool", Bit(kFonts));
    // After trimming and ASCII case folding this is the same key as before, so its mask is ORed
    // into the existing item.
    master.AddItem(L"  VENDOR\\tool ", Bit(kUninstall));
    ASSERT_EQ(master.Tree().ItemCount(), 1u);
    EXPECT_EQ(master.Tree().Items()[0].Mask(), Bit(kFonts) | Bit(kUninstall));
    // The first spelling added stays as the item's text.
    EXPECT_EQ(master.Tree().Items()[0].Text(), L"Vendor\\Tool");
    EXPECT_TRUE(master.CreateCategorySifter(kFonts)->SiftText(L"vendor\\tool"));
    EXPECT_TRUE(master.CreateCategorySifter(kUninstall)->SiftText(L"vendor\\tool"));
    EXPECT_FALSE(master.CreateCategorySifter(kAppPaths)->SiftText(L"vendor\\tool"));

    CWhiteListItem a(L"a", 1), b(L"b", 2);
    try {
        // Called on items with different keys, the merge functor must throw CErrorCodeException
        // with E_INVALIDARG; reaching ADD_FAILURE means it returned instead.
        CWhiteListSifter::CMergeCollision{}(a, b);
        ADD_FAILURE() << "different keys merged";
    } catch (const CErrorCodeException& e) {
        // Code() is a DWORD, hence the cast of the HRESULT.
        EXPECT_EQ(e.Code(), static_cast<DWORD>(E_INVALIDARG));
    }
}

TEST(WhiteList, ProblemsAreSiftedAsKeyBackslashValueBarData)
{
    CWhiteListSifter master;
    // Key ending in Run, value Tray, then the bar that separates value from data.
    master.AddItem(L"Run\\Tray|", kWhiteListAllCategories);
    // The subject HKLM\Software\Run\Tray| contains Run\Tray| whether or not data follows the bar.
    EXPECT_NE(master.SiftProblem(L"HKLM\\Software\\Run", L"Tray", L""), nullptr);
    EXPECT_NE(master.SiftProblem(L"HKLM\\Software\\Run", L"Tray", L"C:\\tray.exe"), nullptr);
    // Tray2 puts 2 where the key needs the bar.
    EXPECT_EQ(master.SiftProblem(L"HKLM\\Software\\Run", L"Tray2", L""), nullptr);
    EXPECT_EQ(master.SiftProblem(L"HKLM\\Software\\Run\\Tray", L"", L""), nullptr);   // "\\|" follows
}

TEST(WhiteList, TaggedSubjectsAreSiftedInEveryCategory)
{
    CWhiteListSifter master;
    master.AddItem(L"TypeLib:HKEY_CLASSES_ROOT\\TypeLib\\{ABC}", Bit(kTypeLibs));
    auto fonts = master.CreateCategorySifter(kFonts);
    // SiftTagged puts the tag and a colon in front, giving
    // TypeLib:HKEY_CLASSES_ROOT\TypeLib\{abc}\1.0, which contains the key even though this sifter
    // is for fonts and the item is for type libraries only.
    EXPECT_TRUE(fonts->SiftTagged(L"HKEY_CLASSES_ROOT\\TypeLib\\{abc}\\1.0", L"TypeLib"));
    // The same text through SiftText obeys the category mask and fails, so only tagged sifting
    // sets the mask aside.
    EXPECT_FALSE(fonts->SiftText(L"TypeLib:HKEY_CLASSES_ROOT\\TypeLib\\{abc}\\1.0"));
    // A different tag produces a different prefix, so the key is not contained.
    EXPECT_FALSE(fonts->SiftTagged(L"HKEY_CLASSES_ROOT\\TypeLib\\{abc}", L"Interface"));
    // The tagged call leaves the sifter's query mask at its own category bit.
    EXPECT_EQ(fonts->QueryMask(), Bit(kFonts));
}

TEST(WhiteList, ReadsScanAttributes)
{
    CWhiteListSifter sifter;
    ASSERT_EQ(LoadXmlText(sifter, Whitelist("<item scan=\"Fonts;typelibs\">a</item>\n"
                                            "<item SCAN=\" FilePaths , AppPaths \">b</item>\n"
                                            "<item scan=\"fonts,,Bogus\">c</item>\n"
                                            "<item>d</item>\n"
                                            "<item scan=\"Uninstall\">  </item>\n"
                                            "<group><item scan=\"ComActiveX\">e<x/>f</item></group>\n")),
              S_OK);
    // Scan names are case-blind, the attribute name too, and are split on semicolons or commas
    // with spaces trimmed; empty entries and unknown names are skipped while a known one remains.
    // No attribute means all categories, blank text adds nothing, and text around child elements
    // joins, so e<x/>f becomes ef even inside a group.
    EXPECT_EQ(Items(sifter), (std::map<std::wstring, DWORD>{{L"a", Bit(kFonts) | Bit(kTypeLibs)},
                                                           {L"b", Bit(kFilePaths) | Bit(kAppPaths)},
                                                           {L"c", Bit(kFonts)},
                                                           {L"d", kWhiteListAllCategories},
                                                           {L"ef", Bit(kComActiveX)}}));
}

TEST(WhiteList, ABadAttributeEndsTheFileAndKeepsTheItemsBeforeIt)
{
    // An unknown name alone, an empty value, separators only, or an unknown attribute each fail
    // the load and stop it at that item: the item before stays, the bad item and the one after are
    // never added.
    for (const char* bad : {"scan=\"Bogus\"", "scan=\"\"", "scan=\" ; \"", "id=\"1\""}) {
        CWhiteListSifter sifter;
        HRESULT hr = LoadXmlText(sifter, Whitelist("<item>before</item>\n<item " + std::string(bad) +
                                                   ">bad</item>\n<item>after</item>\n"));
        EXPECT_TRUE(FAILED(hr)) << bad;
        EXPECT_EQ(Items(sifter), (std::map<std::wstring, DWORD>{{L"before", kWhiteListAllCategories}})) << bad;
    }
}

TEST(WhiteList, MalformedFilesFailWithoutHarm)
{
    // Seeded, so the 10 MiB of junk bytes are the same on every run.
    std::mt19937 rng(3);
    std::string junk(10 * 1024 * 1024, '\0');
    for (char& c : junk)
        c = static_cast<char>(rng());
    for (const std::string& xml :
         {std::string("<whitelist><item>a</item><item>b"), std::string("<!DOCTYPE whitelist><whitelist/>"), junk,
          std::string("\xFF\xFE<whitelist/>")}) {
        CWhiteListSifter sifter;
        EXPECT_TRUE(FAILED(LoadXmlText(sifter, xml)));
        // At most one item: the complete first item of the truncated file may already have been
        // added.
        EXPECT_LE(sifter.Tree().ItemCount(), 1u);
    }
}

TEST(WhiteList, TheObfuscatedStreamComplementsEveryByte)
{
    ScratchDir dir(L"WhiteListObfuscated");
    std::wstring path = dir.Path() + L"\\data.wxf";
    const std::string plain = Whitelist("<item scan=\"Fonts\">Obfuscated Vendor</item>\n");
    {
        // The wrapper complements each byte on Write before handing it to the file stream; the
        // inner scope releases both before the file is reopened for reading.
        TRefPtr<IStream> file = CWhiteListSifter::CreateObfuscatedStream(
            CFileStream::Open(path, CFileStream::CreateWrite).get());
        ULONG written = 0;
        ASSERT_EQ(file->Write(plain.data(), static_cast<ULONG>(plain.size()), &written), S_OK);
        EXPECT_EQ(written, plain.size());
    }
    TRefPtr<IStream> raw = CFileStream::Open(path, CFileStream::ReadOnly);
    // One spare byte checks that the file holds no more than plain.size() bytes.
    std::string bytes(plain.size() + 1, '\0');
    ULONG got = 0;
    raw->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
    ASSERT_EQ(got, plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(static_cast<uint8_t>(bytes[i]), static_cast<uint8_t>(~plain[i])) << i;

    CWhiteListSifter sifter;
    // With true, LoadXmlFile complements the bytes back while reading, so the item comes out as
    // written.
    ASSERT_EQ(sifter.LoadXmlFile(path, true), S_OK);
    EXPECT_EQ(Items(sifter), (std::map<std::wstring, DWORD>{{L"Obfuscated Vendor", Bit(kFonts)}}));
}

TEST(WhiteList, LoadWhitelistTakesItsSourcesInOrder)
{
    ScratchDir dir(L"WhiteListSources");
    // Installation and source registrations are process-wide; both are put back after
    // LoadWhitelist and before any check.
    CInstallation saved = Installation();
    Installation().DataFolder = dir.Path();
    // The bad scan attribute stops this file, so local one loads and local never does not.
    dir.CreateFile(L"whitelist.xml", Whitelist("<item scan=\"Fonts\">local one</item>\n"
                                               "<item scan=\"NoSuchCategory\">local bad</item>\n"
                                               "<item>local never</item>\n"));
    // The downloaded data file is stored complemented byte by byte; it repeats local one with the
    // same Fonts mask.
    std::string data = Whitelist("<item scan=\"Uninstall\">downloaded</item>\n<item scan=\"Fonts\">local one</item>\n");
    for (char& c : data)
        c = static_cast<char>(~c);
    dir.CreateFile(L"wxfdata.wxf", data);

    std::vector<std::wstring> calls;
    // Each source records which probes already match the master, then adds its own item; name,
    // text and mask are captured by value, calls by reference.
    auto source = [&calls](const wchar_t* name, const wchar_t* text, DWORD mask) {
        return [&calls, name, text, mask](CWhiteListSifter& master) {
            // What the sources before this one have added, as a trace.
            std::wstring seen = name;
            for (const wchar_t* probe : {L"local one", L"downloaded", L"Software\\Citrix\\ICA Client"})
                if (master.SiftText(probe))
                    seen += std::wstring(L" +") + probe;
            calls.push_back(seen);
            master.AddItem(text, mask);
        };
    };
    RegisterWhiteListSource(WhiteListSource::BuiltInIgnoreEntries, source(L"builtin", L"from wls", Bit(3)));
    RegisterWhiteListSource(WhiteListSource::UserIgnoreList, source(L"user", L"ignored by user", Bit(5)));
    RegisterWhiteListSource(WhiteListSource::FailedRepairs, source(L"failed", L"failed before", Bit(6)));
    RegisterWhiteListSource(WhiteListSource::ExclusionLists, source(L"lists", L"norton", kWhiteListAllCategories));
    // An empty text is dropped by AddItem, so this source only leaves a trace.
    RegisterWhiteListSource(WhiteListSource::DownloadWait, source(L"wait", L"", 0));
    // This second registration for UserIgnoreList takes the place of the first: neither user nor
    // its item shows up below, and the exception thrown here does not keep the later sources from
    // running.
    RegisterWhiteListSource(WhiteListSource::UserIgnoreList, [&calls](CWhiteListSifter&) { throw CMessageException(L"x"); });

    CWhiteListSifter master;
    master.LoadWhitelist();

    // Registering null clears every source, so no later test calls these lambdas, which refer to
    // calls.
    for (int s = 0; s < static_cast<int>(WhiteListSource::Count); ++s)
        RegisterWhiteListSource(static_cast<WhiteListSource>(s), nullptr);
    Installation() = saved;

    // builtin, failed and lists saw none of the probes; wait saw local one but not downloaded.
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"builtin", L"failed", L"lists", L"wait +local one"}));
    std::map<std::wstring, DWORD> items = Items(master);
    // 31 built-in items plus five: three source items, local one and downloaded; local one from
    // both files stays a single item.
    EXPECT_EQ(items.size(), 31u + 5u);
    EXPECT_EQ(items[L"from wls"], Bit(3));
    EXPECT_EQ(items[L"failed before"], Bit(6));
    EXPECT_EQ(items[L"norton"], kWhiteListAllCategories);
    EXPECT_EQ(items[L"local one"], Bit(kFonts));
    EXPECT_EQ(items[L"downloaded"], Bit(kUninstall));
    EXPECT_EQ(items.count(L"local never"), 0u);
    EXPECT_EQ(items[L"\\Keyboard Layout\\"], Bit(kEmptyKeys));
}

TEST(WhiteList, WithoutDataFilesOnlyTheBuiltInListIsLoaded)
{
    ScratchDir dir(L"WhiteListEmpty");
    CInstallation saved = Installation();
    Installation().DataFolder = dir.Path();
    CWhiteListSifter master;
    master.LoadWhitelist();
    Installation() = saved;
    // With an empty data folder and no sources registered, only the built-in items are present.
    EXPECT_EQ(master.Tree().ItemCount(), 31u);
}

// The automaton against the matching rule written out, on random keys and
// subjects over a small alphabet that makes overlaps and hidden keys common;
// the incremental filter, fed the subject in random pieces, agrees too.
TEST(WhiteList, SiftingAndTheIncrementalFilterAgreeWithTheMatchingRule)
{
    // Fixed seed, so each failure can be replayed with the same keys and subjects.
    std::mt19937 rng(11);
    // ASCII letters in both cases fold together, while é and É must stay distinct; the backslash
    // adds a separator character.
    const std::wstring alphabet = L"abAB\\\u00E9\u00C9";
    auto randomText = [&](size_t maxLength) {
        std::wstring text;
        size_t length = rng() % (maxLength + 1);
        for (size_t i = 0; i < length; ++i)
            text += alphabet[rng() % alphabet.size()];
        return text;
    };
    for (int round = 0; round < 20; ++round) {
        CWhiteListSifter master;
        std::map<std::string, DWORD> keys;
        for (int i = 0; i < 25; ++i) {
            std::wstring text = randomText(4);
            // Empty texts are skipped because AddItem would drop them.
            if (text.empty())
                continue;
            DWORD mask = Bit(static_cast<int>(rng() % 3));
            master.AddItem(text, mask);
            // Keys and subjects both pass through WhiteListMatchKey, so the reference compares the
            // same std::string forms, and masks of keys that coincide are ORed, as AddItem merges
            // them.
            keys[WhiteListMatchKey(text)] |= mask;
        }
        std::vector<std::unique_ptr<CWhiteListSifter>> sifters;
        for (int c = 0; c < 3; ++c)
            sifters.push_back(master.CreateCategorySifter(c));
        for (int n = 0; n < 200; ++n) {
            std::wstring subject = randomText(24);
            for (int c = 0; c < 3; ++c) {
                bool expected = ReferenceMatch(keys, WhiteListMatchKey(subject), Bit(c));
                ASSERT_EQ(sifters[c]->SiftText(subject), expected) << "round " << round << " category " << c;
                auto filter = sifters[c]->CreateFilter();
                size_t at = 0;
                bool fed = false;
                while (at < subject.size()) {
                    // Pieces of 1 to 5 characters; the last may run past the end, which substr
                    // clips.
                    size_t piece = 1 + rng() % 5;
                    // Only the last Feed result is kept, because a filter stays matched once it
                    // has matched.
                    fed = filter->Feed(std::wstring_view(subject).substr(at, piece));
                    at += piece;
                }
                // An empty subject is never fed inside the loop, so Feed(L"") supplies its answer.
                ASSERT_EQ(fed || filter->Feed(L""), expected) << "round " << round << " category " << c;
            }
        }
    }
}

TEST(WhiteList, FiltersCloneAndRewind)
{
    CWhiteListSifter master;
    master.AddItem(L"\\Vendor\\Cache\\", Bit(kEmptyKeys));
    auto sifter = master.CreateCategorySifter(kEmptyKeys);
    auto filter = sifter->CreateFilter();
    EXPECT_FALSE(filter->Feed(L"HKCU\\Software"));
    // The key is split across calls; the filter keeps its position between them.
    EXPECT_FALSE(filter->Feed(L"\\Vendor"));
    // Clone copies the state after \Vendor, and branch then goes on independently of filter.
    auto branch = filter->Clone();
    EXPECT_TRUE(filter->Feed(L"\\Cache\\Item"));
    EXPECT_TRUE(filter->Feed(L"\\more"));   // stays matched along the path
    EXPECT_FALSE(branch->Feed(L"\\Other\\Cache\\x"));
    filter->Rewind();
    EXPECT_FALSE(filter->Feed(L"\\Cache\\"));
    // A fonts filter ignores the item, which carries only the empty-keys bit.
    EXPECT_FALSE(master.CreateCategorySifter(kFonts)->CreateFilter()->Feed(L"\\Vendor\\Cache\\"));
}
