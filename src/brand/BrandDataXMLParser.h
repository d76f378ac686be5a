#pragma once
// The theme: colour rules for the text of themed controls, each for a class
// of control, optionally narrowed to a place in the window tree and to
// interaction states. A document that does not parse changes nothing: the
// theme in force stays (a half-read theme could recolour half a window).
#include "brand/LocationPath.h"
#include "resources/XMLParser.h"
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// State words the controls ask with.
inline constexpr wchar_t kThemeStateMouseOver[] = L"mouse_over";
inline constexpr wchar_t kThemeStateMouseDown[] = L"mouse_down";
inline constexpr wchar_t kThemeStateSelected[] = L"selected";
inline constexpr wchar_t kThemeStateDisabled[] = L"disabled";
inline constexpr wchar_t kThemeStateHasFocus[] = L"has_focus";
inline constexpr wchar_t kThemeTextColor[] = L"text_color";

using ThemeStates = std::set<std::wstring, std::less<>>;

class CBrandDataXMLParser : public CXMLParser {
public:
    class CThemeReceiver;

    // One rule: the attributes every element kind shares.
    class CBaseThemeElement : public CBaseXmlEntityReceiver {
    public:
        const std::wstring& Kind() const noexcept { return m_kind; }
        const std::wstring& Class() const noexcept { return m_class; }
        const LocationPath& Location() const noexcept { return m_location; }
        const ThemeStates& RequiredStates() const noexcept { return m_required; }
        const ThemeStates& ExcludedStates() const noexcept { return m_excluded; }

        // Whether the rule applies to a control of this class at this place.
        bool AppliesTo(std::wstring_view controlClass, const LocationPath& controlPath) const;
        // Whether the rule fits the control's current states.
        bool FitsStates(const ThemeStates& states) const;

        // "class", "state", "location" (names ignoring case); any other
        // attribute is refused (S_FALSE).
        HRESULT STDMETHODCALLTYPE OnAttribute(CXMLParseContext& context, std::wstring_view name,
                                              std::wstring_view value) override;
        HRESULT STDMETHODCALLTYPE OnElementEnd(CXMLParseContext& context) override;
        HRESULT STDMETHODCALLTYPE GetFlags(DWORD* flags) override;

    protected:
        explicit CBaseThemeElement(std::wstring kind) : m_kind(std::move(kind)) {}

    private:
        std::wstring m_kind;
        std::wstring m_class;
        LocationPath m_location;
        ThemeStates m_required;
        ThemeStates m_excluded;
    };
    using ElementPtr = TRefPtr<CBaseThemeElement>;

    // A rule carrying a colour as its text.
    class CColorElement : public CBaseThemeElement {
    public:
        // COLORREF order (red in the low byte), alpha in bits 24-31.
        uint32_t Color() const noexcept { return m_color; }
        bool HasAlpha() const noexcept { return m_hasAlpha; }

        // "#RRGGBB" and "#RRGGBBAA" (after trimming); any other text gives 0.
        static void ParseColor(std::wstring_view text, uint32_t& color, bool& hasAlpha);

        HRESULT STDMETHODCALLTYPE OnText(CXMLParseContext& context, std::wstring_view text) override;
        HRESULT STDMETHODCALLTYPE OnElementEnd(CXMLParseContext& context) override;

    protected:
        using CBaseThemeElement::CBaseThemeElement;

    private:
        std::wstring m_text;
        uint32_t m_color = 0;
        bool m_hasAlpha = false;
    };

    class CTextColorElement : public CColorElement {
    protected:
        CTextColorElement() : CColorElement(kThemeTextColor) {}
    };

    // The root element "theme": creates a rule for each "text_color" child
    // and collects the rules that end inside it, in document order.
    class CThemeReceiver : public CBaseXmlEntityReceiver {
    public:
        HRESULT STDMETHODCALLTYPE GetChildReceiver(CXMLParseContext& context, std::wstring_view name,
                                                   IXMLEntityReceiver** child) override;
        HRESULT STDMETHODCALLTYPE OnElementStart(CXMLParseContext& context, std::wstring_view name) override;
        HRESULT STDMETHODCALLTYPE GetFlags(DWORD* flags) override;

        void Add(CBaseThemeElement* element) { m_elements.emplace_back(element); }
        std::vector<ElementPtr> TakeElements() noexcept { return std::move(m_elements); }
        bool Seen() const noexcept { return m_seen; }

    private:
        std::vector<ElementPtr> m_elements;
        bool m_seen = false;
    };

    // Returned when a document parses but its root is not "theme".
    static constexpr HRESULT kNotATheme = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

    // The application's theme.
    static CBrandDataXMLParser& ApplicationTheme();

    // Parse a theme; on success it replaces the elements held, on failure
    // (the XML layer's error, or kNotATheme) they stay as they were.
    HRESULT ParseTheme(ISequentialStream* stream);
    HRESULT ParseThemeFile(const std::wstring& path);
    void Clear() { m_elements.clear(); }

    // The rules in document order.
    const std::vector<ElementPtr>& Elements() const noexcept { return m_elements; }

private:
    std::vector<ElementPtr> m_elements;
};

// The rules that apply to one control, by element kind, document order kept.
using ThemeSelection = std::map<std::wstring, std::vector<CBrandDataXMLParser::ElementPtr>, std::less<>>;

// The rules of the theme whose class is empty, "*" or the control's class
// (ignoring case) and whose location matches the start of the control's path.
ThemeSelection SelectThemeElements(const CBrandDataXMLParser& theme, std::wstring_view controlClass,
                                   const LocationPath& controlPath);

// The first selected rule of the kind whose required states are all in
// `states` and whose excluded states are all absent; null when none.
const CBrandDataXMLParser::CBaseThemeElement* FindThemeElement(const ThemeSelection& selection, std::wstring_view kind,
                                                               const ThemeStates& states);
