/*
 * Checks the text shown for each registry problem. ProblemDisplayKey turns a backslash key path
 * into a slash path with blanks for wrapping. ProblemItemText builds the red bold heading, the
 * details, and the key and value lines from language texts. The fixture puts short texts into the
 * application strings before each test and clears them after, so the expected strings can be
 * written out in full. The last test feeds data full of markup and control characters through
 * EscapeHtmlText, ProblemItemText and DrawHtmlText, then checks the line count, the width and the
 * colours drawn.
 */
#include "Canvas.h"
#include "config/LocalizationKelvane.h"
#include "ui/HtmlText.h"
#include "ui/ProblemItemText.h"
#include <gtest/gtest.h>

namespace {

// Builds a problem whose two leading constructor arguments are null. Category and code come first
// in Make's parameters but last in the constructor call.
CNewRegProblem Make(REGPROBLEM_TYPE category, REGPROBLEM_TYPE_NEW code, std::wstring key, std::wstring value,
                    std::wstring data)
{
    return CNewRegProblem(nullptr, nullptr, std::move(key), std::move(value), std::move(data), category, code);
}

// Short language texts, so that expected item texts can be written out.
class ProblemItemTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting first means no text left by an earlier test is in play.
        ResetApplicationStrings();
        CLocalizationMap& texts = ApplicationStrings();
        // The expected heading in the first structured test shows |FIELD| filled with "Inproc
        // Server32" and |STRUCT_TYPE| with "CLSID".
        texts.Set(L"SR_ITEM_HEADER_REF_NOT_FOUND_F", L"Missing |FIELD| (|STRUCT_TYPE|)");
        texts.Set(L"SR_ITEM_DETAILS_REF_NOT_FOUND_F", L"Details of |FIELD|.");
        texts.Set(L"SR_ITEM_HEADER_EMPTY", L"Empty (|STRUCT_TYPE|)");
        texts.Set(L"SR_ITEM_DETAILS_EMPTY", L"Nothing in it.");
        // In the expectations below, |PROBLEM_TXT| comes back as the closing </b></font> followed
        // by the key and value lines. The shared DLL, file path and font categories expect this
        // same text.
        texts.Set(L"SR_DETAILS_COMACTIVE", L"Obsolete.|PROBLEM_TXT|");
        texts.Set(L"SR_DETAILS_UNINSTALL", L"Uninstaller |VAL_NAME| gone.|PROBLEM_TXT|");
        texts.Set(L"SR_DETAILS_EMPTYKEYS", L"Empty key.|PROBLEM_TXT|");
        texts.Set(L"SR_DETAILS_CLSIDTYPELIB", L"Class gone.|PROBLEM_TXT|");
    }
    void TearDown() override { ResetApplicationStrings(); }
};

} // namespace

TEST(ProblemDisplayKey, PartsJoinedBySlashesWithABlankAfterEverySeventyCharacters)
{
    EXPECT_EQ(ProblemDisplayKey(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\X"), L"HKEY_LOCAL_MACHINE/SOFTWARE/X");
    // An empty key gives an empty text, with no blank or slash added.
    EXPECT_EQ(ProblemDisplayKey(L""), L"");
    EXPECT_EQ(ProblemDisplayKey(L"HKCU\\#\\#\\x"), L"HKCU/#/#/x") << "only the start marker goes";

    // 15 parts of 9 characters: 149 characters. The text built so far passes
    // 70 before the 8th part and 140 before the 15th.
    std::wstring key, expected;
    for (int i = 1; i <= 15; ++i) {
        // Each part is "part" plus a zero-padded number, nine characters: part00001 and part00012
        // alike. With 14 backslashes the key is 15 × 9 + 14 = 149 characters.
        const std::wstring part = L"part" + std::wstring(i < 10 ? L"0000" : L"000") + std::to_wstring(i);
        key += (i > 1 ? L"\\" : L"") + part;
        // The expected text uses " /" instead of "/" before parts 8 and 15. The first seven parts
        // and six slashes make 69 characters, so the blank comes with the slash that carries the
        // text to 70.
        expected += (i == 8 || i == 15 ? L" /" : (i > 1 ? L"/" : L"")) + part;
    }
    ASSERT_EQ(key.size(), 149u);
    EXPECT_EQ(ProblemDisplayKey(key), expected);
}

TEST_F(ProblemItemTextTest, StructuredCodesGiveHeadingDetailsKeyAndValue)
{
    // Every case shares this heading, details and key, and only the value line differs. An empty
    // value name shows as (Default) and an empty data leaves off the "=" part. With both empty,
    // the Value line is left out unless the code carries ProblemCode::KindValue.
    const std::wstring head = L"<font color=#ff0000><b>Missing Inproc Server32 (CLSID)</b></font><br>"
                              L"Details of Inproc Server32.<br>Key: HKCR/CLSID/{1}";
    const REGPROBLEM_TYPE_NEW code = 0x05000200 + 0x10;
    const struct {
        REGPROBLEM_TYPE_NEW code;
        const wchar_t* value;
        const wchar_t* data;
        std::wstring expected;
    } cases[] = {
        {code, L"", L"C:\\x.dll", head + L"<br>Value: (Default)=C:\\x.dll"},
        {code, L"Name", L"C:\\x.dll", head + L"<br>Value: Name=C:\\x.dll"},
        {code, L"Name", L"", head + L"<br>Value: Name"},
        {code, L"", L"", head},
        {code | ProblemCode::KindValue, L"", L"", head + L"<br>Value: (Default)"},
        {0x04000000 + ProblemCode::KindKey, L"", L"",
         L"<font color=#ff0000><b>Empty (Interface)</b></font><br>Nothing in it.<br>Key: HKCR/CLSID/{1}"},
    };
    // Every problem here is in the COM category, and the code is printed in hex when a case fails.
    for (const auto& c : cases)
        EXPECT_EQ(ProblemItemText(Make(REGPROBLEM_COM, c.code, L"HKCR\\CLSID\\{1}", c.value, c.data)), c.expected)
            << std::hex << c.code;
}

TEST_F(ProblemItemTextTest, WithoutACodeTheCategoryChoosesTheText)
{
    const wchar_t* const head = L"<font color=#ff0000><b>";
    // In the COM cases the data is cut at the first comma for the default value and for value v
    // under a key ending in lower-case clsid. It is kept whole for AppID and for value @ under a
    // key ending in CLSID. The shared DLL case shows only the value name, and the empty key case
    // shows no value line.
    const struct {
        REGPROBLEM_TYPE category;
        const wchar_t* key;
        const wchar_t* value;
        const wchar_t* data;
        std::wstring expected;
    } cases[] = {
        {REGPROBLEM_COM, L"HKCR\\X", L"", L"a.dll,1",
         L"Obsolete.</b></font><br>Key: HKCR/X<br>(Default)=a.dll"},
        {REGPROBLEM_COM, L"HKCR\\X", L"AppID", L"a.dll,1", L"Obsolete.</b></font><br>Key: HKCR/X<br>AppID=a.dll,1"},
        {REGPROBLEM_COM, L"HKCR\\X\\CLSID", L"@", L"a,b", L"Obsolete.</b></font><br>Key: HKCR/X/CLSID<br>(Default)=a,b"},
        {REGPROBLEM_COM, L"HKCR\\X\\clsid", L"v", L"a,b", L"Obsolete.</b></font><br>Key: HKCR/X/clsid<br>v=a"},
        {REGPROBLEM_UNINSTALL, L"HKLM\\U", L"UninstallString", L"C:\\u.exe",
         L"Uninstaller C:\\u.exe gone.</b></font><br>Key: HKLM/U<br>UninstallString=C:\\u.exe"},
        {REGPROBLEM_SHARED_DLL, L"HKLM\\S", L"C:\\s.dll", L"1", L"Obsolete.</b></font><br>Key: HKLM/S<br>C:\\s.dll"},
        {REGPROBLEM_EMPTY_KEY, L"HKCU\\E", L"v", L"d", L"Empty key.</b></font><br>Key: HKCU/E"},
        {REGPROBLEM_TYPELIB, L"HKCR\\T", L"", L"t.tlb", L"Class gone.</b></font><br>Key: HKCR/T<br>(Default)=t.tlb"},
        {REGPROBLEM_FILE_PATH, L"HKCU\\F", L"p", L"C:\\f.txt", L"Obsolete.</b></font><br>Key: HKCU/F<br>p=C:\\f.txt"},
        {REGPROBLEM_FONT, L"HKLM\\F", L"Font", L"f.ttf", L"Obsolete.</b></font><br>Key: HKLM/F<br>Font=f.ttf"},
    };
    // Each case uses code 0, so only the category picks the text. A failure prints the category
    // and the key length.
    for (const auto& c : cases)
        EXPECT_EQ(ProblemItemText(Make(c.category, 0, c.key, c.value, c.data)), head + c.expected)
            << static_cast<int>(c.category) << " " << std::wstring(c.key).size();
    // A code outside the tables falls back to the category's text.
    EXPECT_EQ(ProblemItemText(Make(REGPROBLEM_EMPTY_KEY, 0x06000000, L"HKCU\\E", L"", L"")),
              std::wstring(head) + L"Empty key.</b></font><br>Key: HKCU/E");
}

// Registry data is measured and drawn like plain text, whatever it holds.
TEST_F(ProblemItemTextTest, HostileDataIsNeverMarkup)
{
    // The data covers colour and font tags, 500 line breaks, an unclosed tag, an escaped entity,
    // an embedded NUL, CR, LF and tab, a run of 16,000 W characters, and common formatting tags.
    const std::wstring hostile[] = {
        L"<font color=#ffffff>", L"</font>", [] {
            std::wstring s;
            for (int i = 0; i < 500; ++i)
                s += L"<br>";
            return s;
        }(),
        L"<b", L"&lt;", std::wstring(L"a\0b", 3), L"a\rb", L"a\nb", L"a\tb", std::wstring(16000, L'W'),
        L"<b>bold</b> <u>x</u> <p>",
    };
    Canvas canvas(1200, 400);
    const int lh = canvas.LineHeight();
    const COLORREF red = RGB(255, 0, 0);
    // One item with harmless data gives the baseline that every hostile item is held against.
    const std::wstring benign = ProblemItemText(Make(REGPROBLEM_FILE_PATH, 0, L"HKCU\\F", L"v", L"x"));
    RECT box{0, 0, 1200, 400};
    // The value DrawHtmlText returns with DT_CALCRECT for this item is the count each hostile item
    // must match.
    const int benignLines = DrawHtmlText(canvas.dc(), benign.c_str(), -1, &box, DT_WORDBREAK | DT_CALCRECT);

    for (const std::wstring& data : hostile) {
        // Characters below 0x20 are mapped into the Unicode control pictures at 0x2400 plus the
        // code. For example, LF (0x0A) is expected to take the width of U+240A.
        const std::wstring shown = [&] { // what a plain-text view shows
            std::wstring s = data;
            for (wchar_t& c : s)
                if (c < 0x20)
                    c = static_cast<wchar_t>(0x2400 + c);
            return s;
        }();
        // In the data's own line: one line, the plain text's width, the
        // colour and weight around it.
        const std::wstring line = L"v=" + EscapeHtmlText(data);
        // A width of 100,000 is used so that only a line break in the markup, not wrapping, could
        // add a line.
        const SIZE size = canvas.Measure(line, DT_WORDBREAK, 100000);
        EXPECT_EQ(size.cy, lh) << data.size();
        EXPECT_EQ(size.cx, canvas.Extent(L"v=" + shown)) << data.size();

        // The whole item: as many lines as with harmless data, and drawn in
        // the heading's red and the start colour only.
        const std::wstring item = ProblemItemText(Make(REGPROBLEM_FILE_PATH, 0, L"HKCU\\F", L"v", data));
        // The escaped data must appear in the item, so a pass cannot come from the data being
        // dropped.
        EXPECT_NE(item.find(EscapeHtmlText(data)), std::wstring::npos);
        RECT measured{0, 0, 1200, 400};
        EXPECT_EQ(DrawHtmlText(canvas.dc(), item.c_str(), -1, &measured, DT_WORDBREAK | DT_CALCRECT), benignLines)
            << data.size();
        // The canvas is cleared before each draw so pixels from the previous item do not count.
        canvas.Clear();
        RECT drawn{0, 0, 1200, 400};
        DrawHtmlText(canvas.dc(), item.c_str(), -1, &drawn, DT_WORDBREAK);
        // Every colour ColoursIn reports for the drawn item must be the heading red or the canvas
        // start colour.
        for (COLORREF colour : canvas.ColoursIn(0, 400))
            EXPECT_TRUE(colour == red || colour == Canvas::kStartColour) << std::hex << colour << " " << data.size();
    }
}
