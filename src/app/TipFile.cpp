/*
 * Parses a tip file into QuickTip values. A receiver for each Tip element opens a new tip in the
 * shared TipFileState. Receivers for its Text and URL children append their text to the most
 * recently opened tip. The %Lang% and %PID% substitutions are registered on the parser before the
 * parse, and LoadTips tries the language's file before the English one.
 */
#include "app/TipFile.h"
#include "app/TipDownload.h"
#include "base/Text.h"
#include "base/UnknownFoundation.h"
#include "resources/XMLParser.h"

namespace {

struct TipFileState {
    std::vector<QuickTip> tips;
};

// Text or URL of the innermost open Tip.
class CTipPartReceiver : public CBaseXmlEntityReceiver {
public:
    explicit CTipPartReceiver(std::wstring QuickTip::*part) : m_part(part) {}
    HRESULT STDMETHODCALLTYPE OnText(CXMLParseContext& context, std::wstring_view text) override
    {
        auto* state = context.CallerAs<TipFileState>();
        // Text with no tip opened yet is dropped; text that arrives in pieces is appended.
        if (!state->tips.empty())
            (state->tips.back().*m_part).append(text);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFlags(DWORD* flags) override
    {
        *flags = XMLRF_TEXT | XMLRF_WHITESPACE;
        return S_OK;
    }

private:
    std::wstring QuickTip::*m_part;
};

class CTipReceiver : public CStructuredXmlEntityReceiver {
public:
    CTipReceiver()
    {
        MapChild(L"Text", XMLReceiverPtr(new CUnknownFoundation<CTipPartReceiver>(&QuickTip::text)));
        MapChild(L"URL", XMLReceiverPtr(new CUnknownFoundation<CTipPartReceiver>(&QuickTip::url)));
    }
    HRESULT STDMETHODCALLTYPE OnElementStart(CXMLParseContext& context, std::wstring_view) override
    {
        // Every Tip start, nested or not, adds an empty tip, so any later Text or URL goes to the
        // newest one.
        context.CallerAs<TipFileState>()->tips.emplace_back();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFlags(DWORD* flags) override
    {
        *flags = XMLRF_CHILDREN | XMLRF_START_END;
        return S_OK;
    }
};

HRESULT Substitute(CXMLParser& parser, const wchar_t* key, const std::wstring& value)
{
    TRefPtr<ISequentialPreprocessorElement> element;
    HRESULT hr = CStringSubstitutionPreprocElement::Create(key, value, element);
    // Registers only when the substitution was created; the first failure is returned.
    if (SUCCEEDED(hr))
        hr = parser.RegisterPreprocessorElement(key, element);
    return hr;
}

} // namespace

std::optional<std::vector<QuickTip>> ReadTipFile(const std::wstring& path, const std::wstring& language,
                                                 const std::wstring& partnerId)
{
    CXMLParser parser;
    if (FAILED(Substitute(parser, L"%Lang%", language)) || FAILED(Substitute(parser, L"%PID%", partnerId)))
        return std::nullopt;
    parser.RegisterElementReceiver(L"Tip", XMLReceiverPtr(new CUnknownFoundation<CTipReceiver>()));
    TipFileState state;
    if (FAILED(parser.ParseFile(path, &state)))
        return std::nullopt;
    for (QuickTip& tip : state.tips)
        tip.url = Trim(tip.url);
    // A file without tips would leave nothing to choose from.
    if (state.tips.empty())
        return std::nullopt;
    return std::move(state.tips);
}

std::vector<QuickTip> LoadTips(const std::wstring& dataFolder, const std::wstring& language,
                               const std::wstring& partnerId)
{
    for (const std::wstring& code : {language, std::wstring(L"EN")}) {
        const std::wstring name = TipFileName(code);
        if (name.empty())
            continue;
        // The substitution keeps the requested language even when the English file is read.
        if (auto tips = ReadTipFile(dataFolder + L"\\" + name, language, partnerId))
            return std::move(*tips);
    }
    return {};
}
