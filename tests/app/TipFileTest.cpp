/*
 * Tests the loader for tip XML files. ReadTipFile gathers every Tip element at any depth, decodes
 * XML entities, fills in %Lang% and %PID%, and gives no result for a file that is cut off, has no
 * tips, is empty, declares a document type, or is missing. LoadTips looks for TipofDay_<code>.xml
 * first and uses TipofDay_EN.xml when that file is missing or unreadable. ScratchDir provides a
 * private folder for the files.
 */
#include "app/TipFile.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>

TEST(TipFile, EveryTipAtAnyDepthWithTheLanguageAndPartnerFilledIn)
{
    ScratchDir dir(L"TipFile");
    const std::wstring path = dir.CreateFile(L"TipofDay_DE.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<Tips>\n"
        "  <Tip><Text>First for %Lang%.</Text><URL>\n  https://tips.example.com/%Lang%?p=%PID%  \n</URL></Tip>\n"
        "  <Section><Group>\n"
        "    <Tip><Text>Second &lt;b&gt;bold&lt;/b&gt;.</Text><Extra>ignored</Extra></Tip>\n"
        "  </Group></Section>\n"
        "  <Tip><URL>GOTO:TK_BAR01</URL><Text>Third.</Text></Tip>\n"
        "</Tips>\n");
    // "42" takes the place of %PID%. The whitespace and newlines around the URL are trimmed, the
    // order of children inside a Tip does not matter, and unknown children such as Extra are
    // skipped.
    const auto tips = ReadTipFile(path, L"DE", L"42");
    ASSERT_TRUE(tips);
    ASSERT_EQ(tips->size(), 3u);
    EXPECT_EQ((*tips)[0].text, L"First for DE.");
    EXPECT_EQ((*tips)[0].url, L"https://tips.example.com/DE?p=42");
    EXPECT_EQ((*tips)[1].text, L"Second <b>bold</b>.");
    // A tip with no URL element gets an empty url, not a failure.
    EXPECT_EQ((*tips)[1].url, L"");
    EXPECT_EQ((*tips)[2].text, L"Third.");
    EXPECT_EQ((*tips)[2].url, L"GOTO:TK_BAR01");
}

TEST(TipFile, UnreadableFilesGiveNoTips)
{
    ScratchDir dir(L"TipFileBad");
    const struct {
        const char* what;
        const char* content;
    } cases[] = {
        {"cut off", "<Tips><Tip><Text>half"},
        {"no tip", "<Tips><Note>nothing</Note></Tips>"},
        {"empty", ""},
        {"document type", "<!DOCTYPE Tips [<!ENTITY x \"y\">]><Tips><Tip><Text>&x;</Text></Tip></Tips>"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ReadTipFile(dir.CreateFile(L"t.xml", c.content), L"EN", L"1")) << c.what;
    EXPECT_FALSE(ReadTipFile(dir.Path() + L"\\missing.xml", L"EN", L"1"));
}

TEST(TipFile, TheLanguagesFileThenTheEnglishOne)
{
    ScratchDir dir(L"TipFileLoad");
    // With neither file present the result is an empty list, not an error.
    EXPECT_TRUE(LoadTips(dir.Path(), L"DE", L"1").empty());
    dir.CreateFile(L"TipofDay_EN.xml", "<Tips><Tip><Text>English %Lang%</Text></Tip></Tips>");
    ASSERT_EQ(LoadTips(dir.Path(), L"DE", L"1").size(), 1u);
    // The English file still has %Lang% filled with the requested code, DE, not with EN.
    EXPECT_EQ(LoadTips(dir.Path(), L"DE", L"1")[0].text, L"English DE");
    dir.CreateFile(L"TipofDay_DE.xml", "<Tips><Tip><Text>Deutsch</Text></Tip></Tips>");
    EXPECT_EQ(LoadTips(dir.Path(), L"DE", L"1")[0].text, L"Deutsch");
    dir.CreateFile(L"TipofDay_DE.xml", "<Tips><Tip><Text>kaputt");
    // A language file that fails to parse counts as absent, and the loader falls back to English.
    EXPECT_EQ(LoadTips(dir.Path(), L"DE", L"1")[0].text, L"English DE");
    // A code that cannot be part of a file name is never used as one.
    EXPECT_EQ(LoadTips(dir.Path(), L"..\\DE", L"1")[0].text, L"English ..\\DE");
}
