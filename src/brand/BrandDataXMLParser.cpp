/*
 * Reads theme documents into colour rules and picks out the rules that apply to a control. During
 * ParseTheme a CThemeReceiver handles the "theme" root and creates a CTextColorElement for each
 * "text_color" child. Each rule adds itself to that root when its element ends. The collected list
 * replaces the held rules only when the parse succeeded and a "theme" root was seen.
 * SelectThemeElements then filters the rules by class and location and groups them by kind, and
 * FindThemeElement picks the first rule whose states fit.
 */
#include "brand/BrandDataXMLParser.h"
#include "resources/FileStream.h"
#include "base/Text.h"
#include "base/LoggingExceptions.h"
#include <cstdio>
#include <cwctype>

namespace {

using Element = CBrandDataXMLParser::CBaseThemeElement;

} // namespace

// ---- elements ----

bool Element::AppliesTo(std::wstring_view controlClass, const LocationPath& controlPath) const
{
    // Class names are compared ignoring case, and an empty class or "*" fits every control.
    const bool classFits = m_class.empty() || m_class == L"*" || EqualsNoCase(m_class, controlClass);
    return classFits && m_location.MatchesStartOf(controlPath);
}

bool Element::FitsStates(const ThemeStates& states) const
{
    // A rule with no states fits every state set. Otherwise every required state must be present
    // and no excluded state may be.
    for (const std::wstring& state : m_required)
        if (!states.contains(state))
            return false;
    for (const std::wstring& state : m_excluded)
        if (states.contains(state))
            return false;
    return true;
}

HRESULT Element::OnAttribute(CXMLParseContext&, std::wstring_view name, std::wstring_view value)
{
    if (EqualsNoCase(name, L"class")) {
        m_class = TrimSpaces(value);
    } else if (EqualsNoCase(name, L"location")) {
        m_location = LocationPath::Parse(value);
    } else if (EqualsNoCase(name, L"state")) {
        size_t begin = 0;
        // Splits at commas or semicolons: "selected; !disabled" gives required {selected} and
        // excluded {disabled}. The <= lets the word after the last separator be read; begin then
        // passes the end and the loop stops.
        while (begin <= value.size()) {
            size_t end = value.find_first_of(L",;", begin);
            if (end == std::wstring_view::npos)
                end = value.size();
            std::wstring_view word = TrimSpaces(value.substr(begin, end - begin));
            const bool excluded = !word.empty() && word.front() == L'!';
            if (excluded)
                word = TrimSpaces(word.substr(1));
            // An empty word ("a,,b", a trailing separator) names no state.
            if (!word.empty())
                (excluded ? m_excluded : m_required).emplace(word);
            begin = end + 1;
        }
    } else {
        // S_FALSE refuses the attribute without failing the parse.
        return S_FALSE;
    }
    return S_OK;
}

HRESULT Element::OnElementEnd(CXMLParseContext& context)
{
    // The element is off the stack now; its parent is the innermost entry.
    if (!context.Stack.empty())
        if (auto* theme = dynamic_cast<CBrandDataXMLParser::CThemeReceiver*>(context.Stack.back().receiver.get()))
            theme->Add(this);
    return S_OK;
}

HRESULT Element::GetFlags(DWORD* flags)
{
    // A rule is a final element: what is nested in it is not read.
    *flags = XMLRF_ATTRIBUTES | XMLRF_TEXT | XMLRF_START_END | XMLRF_DISCARD_CHILDREN;
    return S_OK;
}

void CBrandDataXMLParser::CColorElement::ParseColor(std::wstring_view text, uint32_t& color, bool& hasAlpha)
{
    std::wstring value(TrimSpaces(text));
    color = 0;
    hasAlpha = false;
    if (value.empty() || value.front() != L'#')
        return;
    unsigned red = 0, green = 0, blue = 0, alpha = 0;
    if (value.size() == 7) {
        std::swscanf(value.c_str() + 1, L"%2x%2x%2x", &red, &green, &blue);
    } else if (value.size() == 9) {
        std::swscanf(value.c_str() + 1, L"%2x%2x%2x%2x", &red, &green, &blue, &alpha);
        hasAlpha = true;
    } else {
        return;
    }
    // Packs the colour in COLORREF order. "#FF8000" gives red 0xFF, green 0x80 and blue 0, so
    // 0x000080FF. "#FF800080" adds alpha 0x80 in the top byte, giving 0x800080FF.
    color = (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16 | (alpha & 0xFF) << 24;
}

HRESULT CBrandDataXMLParser::CColorElement::OnText(CXMLParseContext&, std::wstring_view text)
{
    // The layer may hand the text over in pieces.
    m_text += text;
    return S_OK;
}

HRESULT CBrandDataXMLParser::CColorElement::OnElementEnd(CXMLParseContext& context)
{
    // The colour is parsed before the base class adds the rule to the theme, so the rule is
    // complete when it is collected.
    ParseColor(m_text, m_color, m_hasAlpha);
    return CBaseThemeElement::OnElementEnd(context);
}

// ---- the theme root ----

HRESULT CBrandDataXMLParser::CThemeReceiver::GetChildReceiver(CXMLParseContext&, std::wstring_view name,
                                                              IXMLEntityReceiver** child)
{
    *child = nullptr;
    // Other children get no receiver and are not read.
    if (name != kThemeTextColor)
        return S_FALSE; // not read
    *child = MakeRef<CTextColorElement>().detach();
    return S_OK;
}

HRESULT CBrandDataXMLParser::CThemeReceiver::OnElementStart(CXMLParseContext&, std::wstring_view)
{
    // Recorded so that ParseTheme can tell a document whose root never reached this receiver apart
    // from a theme.
    m_seen = true;
    return S_OK;
}

HRESULT CBrandDataXMLParser::CThemeReceiver::GetFlags(DWORD* flags)
{
    *flags = XMLRF_CHILDREN | XMLRF_START_END;
    return S_OK;
}

// ---- the parser ----

CBrandDataXMLParser& CBrandDataXMLParser::ApplicationTheme()
{
    static CBrandDataXMLParser theme;
    return theme;
}

HRESULT CBrandDataXMLParser::ParseTheme(ISequentialStream* stream)
{
    TRefPtr<CThemeReceiver> root = MakeRef<CThemeReceiver>();
    // The receiver is registered only for this parse and is removed afterwards, whatever the
    // result.
    RegisterRootReceiver(L"theme", XMLReceiverPtr(root.get()));
    HRESULT hr = Parse(stream);
    RegisterRootReceiver(L"theme", nullptr);
    if (FAILED(hr))
        return hr;
    // A document that parses but has another root also leaves the held rules unchanged.
    if (!root->Seen())
        return kNotATheme;
    m_elements = root->TakeElements();
    return S_OK;
}

HRESULT CBrandDataXMLParser::ParseThemeFile(const std::wstring& path)
{
    TRefPtr<IStream> file;
    try {
        file = CFileStream::Open(path, CFileStream::ReadOnly);
    } catch (const CErrorCodeException& e) {
        // A failure to open is returned as an HRESULT built from the Win32 code, and the rules
        // stay as they were.
        return HRESULT_FROM_WIN32(e.Code());
    }
    return ParseTheme(file.get());
}

// ---- selection ----

ThemeSelection SelectThemeElements(const CBrandDataXMLParser& theme, std::wstring_view controlClass,
                                   const LocationPath& controlPath)
{
    ThemeSelection selection;
    // Each kind's list keeps the theme's document order, which FindThemeElement relies on.
    for (const CBrandDataXMLParser::ElementPtr& element : theme.Elements())
        if (element->AppliesTo(controlClass, controlPath))
            selection[element->Kind()].push_back(element);
    return selection;
}

const CBrandDataXMLParser::CBaseThemeElement* FindThemeElement(const ThemeSelection& selection, std::wstring_view kind,
                                                               const ThemeStates& states)
{
    auto it = selection.find(kind);
    if (it == selection.end())
        return nullptr;
    // The first fitting rule wins, so earlier rules in the document take precedence over later
    // ones.
    for (const CBrandDataXMLParser::ElementPtr& element : it->second)
        if (element->FitsStates(states))
            return element.get();
    return nullptr;
}
