/*
 * Loads localized texts from XML language files into maps and expands bar-delimited placeholders
 * when a text is looked up. LoadXMLFile registers receivers for the string, br and nbsp elements
 * and a preprocessor for the &nbsp; entity; the receivers share one LanguageFileState through the
 * parse's caller value and store each text when its string element ends. Each map can chain to
 * fallback maps through an owned atomic pointer, which Find walks in order. Lookup resolves an id
 * from per-call values, then the formatter context, then the texts, recursing into placeholders
 * while it tracks which ids are open. The language functions scan a folder for language files, and
 * problems found by validation go to an installable reporter or a message box.
 */
#include "resources/Localization.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "base/LoggingExceptions.h"
#include "resources/FileStream.h"
#include "resources/XMLParser.h"
#include <algorithm>

// ---- formatter context ----

void CLocalizationFormatterContext::SetParameter(std::wstring name, std::shared_ptr<const IFormatParameter> parameter)
{
    // A parameter of the same name is replaced.
    m_parameters[std::move(name)] = std::move(parameter);
}

const IFormatParameter* CLocalizationFormatterContext::FindParameter(std::wstring_view name) const
{
    // The transparent comparator lets a string_view search the map without building a string.
    auto it = m_parameters.find(name);
    return it == m_parameters.end() ? nullptr : it->second.get();
}

// ---- language file reading ----

namespace {

// What the receivers of one language file share (the parse's caller value).
struct LanguageFileState {
    // The map that receives each finished string.
    CLocalizationMap* map;
    // Passed on to Set for every string.
    bool overwrite;
    // True only between a string element's start and end, so br and nbsp elements outside a string
    // add nothing.
    bool inString = false;
    std::wstring id;
    std::wstring text;
};

class CStringReceiver : public CBaseXmlEntityReceiver {
public:
    HRESULT STDMETHODCALLTYPE OnElementStart(CXMLParseContext& context, std::wstring_view) override
    {
        auto* state = context.CallerAs<LanguageFileState>();
        state->inString = true;
        // Cleared so nothing from an earlier element carries over.
        state->id.clear();
        state->text.clear();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnAttribute(CXMLParseContext& context, std::wstring_view name,
                                          std::wstring_view value) override
    {
        // Only the id attribute is used, and its name is compared without case.
        if (EqualsNoCase(name, L"id"))
            context.CallerAs<LanguageFileState>()->id = std::wstring(value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnText(CXMLParseContext& context, std::wstring_view text) override
    {
        // Appended because one text can arrive in several pieces, for example around a br element
        // that adds its own characters in between.
        context.CallerAs<LanguageFileState>()->text.append(text);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnElementEnd(CXMLParseContext& context) override
    {
        auto* state = context.CallerAs<LanguageFileState>();
        state->inString = false;
        // A text without an id could never be asked for.
        if (!state->id.empty())
            state->map->Set(std::move(state->id), std::move(state->text), state->overwrite);
        // Cleared after the move because moved-from strings have an unspecified state; when the id
        // was empty, the text was never moved.
        state->id.clear();
        state->text.clear();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFlags(DWORD* flags) override
    {
        *flags = XMLRF_ATTRIBUTES | XMLRF_TEXT | XMLRF_START_END | XMLRF_WHITESPACE;
        return S_OK;
    }
};

// <br/> and <nbsp/> inside a text: their characters at their place.
class CInsertReceiver : public CBaseXmlEntityReceiver {
public:
    explicit CInsertReceiver(const wchar_t* insert) : m_insert(insert) {}
    HRESULT STDMETHODCALLTYPE OnElementStart(CXMLParseContext& context, std::wstring_view) override
    {
        auto* state = context.CallerAs<LanguageFileState>();
        if (state->inString)
            state->text += m_insert;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFlags(DWORD* flags) override
    {
        *flags = XMLRF_START_END;
        return S_OK;
    }

private:
    const wchar_t* m_insert;
};

LanguageErrorReporter& Reporter()
{
    // A function-local static, built on first use.
    static LanguageErrorReporter reporter;
    return reporter;
}

const std::wstring* g_title = nullptr;

void Report(const std::wstring& message)
{
    // An installed reporter takes precedence; otherwise a message box uses the registered title,
    // or no title when none is set or it is empty.
    if (Reporter()) {
        Reporter()(message);
        return;
    }
    const wchar_t* title = g_title && !g_title->empty() ? g_title->c_str() : nullptr;
    ::MessageBoxW(nullptr, message.c_str(), title, MB_OK);
}

size_t CountOf(std::wstring_view text, wchar_t c)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

} // namespace

// ---- CLocalizationMap ----

CLocalizationMap::~CLocalizationMap()
{
    // Each map owns its fallback, so deleting the first fallback tears down the rest of the chain
    // through each destructor.
    delete m_fallback.load();
}

bool CLocalizationMap::LoadXMLFile(ISequentialStream* stream, bool overwrite)
{
    CXMLParser parser;
    TRefPtr<ISequentialPreprocessorElement> nbsp;
    // The &nbsp; entity is replaced by U+00A0 before parsing, and a failure to set this up returns
    // false before anything is read.
    if (FAILED(CStringSubstitutionPreprocElement::Create(L"&nbsp;", L"\u00A0", nbsp)) ||
        FAILED(parser.RegisterPreprocessorElement(L"&nbsp;", nbsp)))
        return false;
    parser.RegisterElementReceiver(L"string", XMLReceiverPtr(new CUnknownFoundation<CStringReceiver>()));
    parser.RegisterElementReceiver(L"br", XMLReceiverPtr(new CUnknownFoundation<CInsertReceiver>(L"\r\n")));
    parser.RegisterElementReceiver(L"nbsp", XMLReceiverPtr(new CUnknownFoundation<CInsertReceiver>(L"\u00A0")));
    // The state is local and handed to the parse as its caller value, so it lives exactly as long
    // as Parse needs it.
    LanguageFileState state{this, overwrite};
    return SUCCEEDED(parser.Parse(stream, &state));
}

void CLocalizationMap::Set(std::wstring id, std::wstring text, bool overwrite)
{
    // A new id is always inserted, while an existing one is replaced only when overwrite is set.
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        m_entries.emplace(std::move(id), std::move(text));
    else if (overwrite)
        it->second = std::move(text);
}

void CLocalizationMap::Clear()
{
    m_entries.clear();
    // The chain is detached before it is deleted, so Find never reaches a deleted map through this
    // pointer.
    delete m_fallback.exchange(nullptr);
}

const std::wstring* CLocalizationMap::Find(std::wstring_view id) const
{
    // The acquire loads pair with the release store in AddFallback, so a reader sees a fallback
    // map fully built.
    for (const CLocalizationMap* map = this; map; map = map->m_fallback.load(std::memory_order_acquire)) {
        auto it = map->m_entries.find(id);
        if (it != map->m_entries.end())
            return &it->second;
    }
    return nullptr;
}

void CLocalizationMap::AddFallback(std::unique_ptr<CLocalizationMap> fallback)
{
    CLocalizationMap* last = this;
    // Walks to the end of the chain, so a new fallback is consulted after every earlier one.
    while (CLocalizationMap* next = last->m_fallback.load(std::memory_order_acquire))
        last = next;
    last->m_fallback.store(fallback.release(), std::memory_order_release);
}

struct CLocalizationMap::Resolution {
    std::wstring& out;
    const FormatValues* values;
    const CLocalizationFormatterContext* context;
    // Shared by the whole recursion, so loops and nesting depth are seen across all levels.
    std::vector<std::wstring_view> open;   // ids being expanded, outermost first
};

bool CLocalizationMap::Lookup(std::wstring_view id, std::wstring& out, const FormatValues* values,
                              const CLocalizationFormatterContext* context) const
{
    Resolution r{out, values, context, {}};
    return Resolve(id, r);
}

bool CLocalizationMap::Resolve(std::wstring_view id, Resolution& r) const
{
    // The first per-call value with a matching name wins, and its value is inserted literally.
    if (r.values) {
        for (const FormatValue& v : *r.values) {
            if (v.Name == id) {
                r.out += v.Value;
                return true;
            }
        }
    }
    if (r.context) {
        if (const IFormatParameter* p = r.context->FindParameter(id)) {
            p->WriteValue(r.out);
            return true;
        }
    }
    const std::wstring* text = Find(id);
    // A text that leads back to itself, or nests too deep, stays unresolved.
    bool looping = std::find(r.open.begin(), r.open.end(), id) != r.open.end() ||
                   r.open.size() >= static_cast<size_t>(kMaxNesting);
    if (!text || looping) {
        r.out += L'|';
        r.out += id;
        r.out += L'|';
        // Bars keep the unresolved id visible; a nested false is ignored by the caller, so Lookup
        // reports true as long as its own id was found.
        return false;
    }
    // An odd number of bars cannot hold placeholders: the text stands as it is.
    if (CountOf(*text, L'|') % 2 != 0) {
        // For example, "a|b" is copied literally.
        r.out += *text;
        return true;
    }
    r.open.push_back(id);
    std::wstring_view rest(*text);
    bool placeholder = false;
    // Pieces alternate between literal and placeholder: "|PROGRAM| is ready" gives "", then
    // PROGRAM to resolve, then " is ready". With an even bar count, the last piece is always
    // literal.
    for (;;) {
        size_t bar = rest.find(L'|');
        std::wstring_view piece = rest.substr(0, bar);
        if (placeholder)
            Resolve(piece, r);
        else
            r.out += piece;
        if (bar == std::wstring_view::npos)
            break;
        rest.remove_prefix(bar + 1);
        placeholder = !placeholder;
    }
    // Popped so that sibling placeholders may repeat an id; "|X| and |X|" resolves X twice.
    r.open.pop_back();
    return true;
}

bool LoadLanguageFile(const std::wstring& path, CLocalizationMap& map, bool overwrite)
{
    TRefPtr<IStream> file;
    try {
        file = CFileStream::Open(path, CFileStream::ReadOnly);
    } catch (const CErrorCodeException&) {
        return false;
    }
    return map.LoadXMLFile(file.get(), overwrite);
}

// ---- languages ----

namespace {

std::wstring TextOrId(const CLocalizationMap& map, const wchar_t* id)
{
    const std::wstring* text = map.Find(id);
    // A missing id yields the id itself.
    return text ? *text : std::wstring(id);
}

} // namespace

std::vector<LanguageInfo> ListLanguagesIn(const std::wstring& languagesFolder, bool validate)
{
    // Lengths of the file name's prefix and suffix: for "Language_EN.xml" (15 characters) the code
    // is substr(9, 15 - 9 - 4 = 2), which is "EN".
    static constexpr size_t kPrefix = 9;   // "Language_"
    static constexpr size_t kSuffix = 4;   // ".xml"
    std::vector<LanguageInfo> languages;
    WIN32_FIND_DATAW found;
    UniqueFind find(::FindFirstFileW((languagesFolder + L"\\Language_*.xml").c_str(), &found));
    // A missing folder or no matching file gives an empty list.
    if (!find)
        return languages;
    do {
        std::wstring_view name(found.cFileName);
        // The pattern also matches longer extensions through short names.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.size() < kPrefix + kSuffix ||
            !EqualsNoCase(name.substr(name.size() - kSuffix), L".xml"))
            continue;
        CLocalizationMap map;
        // Each file is read into its own map without overwrite; a file that fails to load is
        // skipped.
        if (!LoadLanguageFile(languagesFolder + L"\\" + found.cFileName, map, false))
            continue;
        LanguageInfo info;
        info.NativeName = TextOrId(map, L"File_Languagename");
        info.EnglishName = TextOrId(map, L"File_Languagename_EN");
        info.Code = std::wstring(name.substr(kPrefix, name.size() - kPrefix - kSuffix));
        // The result is not used here; problems are only reported.
        if (validate)
            ValidateLanguage(map);
        languages.push_back(std::move(info));
    } while (::FindNextFileW(find.get(), &found));
    return languages;
}

bool ValidateLanguage(const CLocalizationMap& map)
{
    std::wstring file = FormatText(L"%ls (%ls)", TextOrId(map, L"File_Languagename").c_str(),
                                   TextOrId(map, L"File_Languagename_EN").c_str());
    bool clean = true;
    if (const std::wstring* months = map.Find(L"MONTHS")) {
        // Items are commas plus one, so twelve months need 11 commas; an empty MONTHS text counts
        // as 1 item.
        size_t items = CountOf(*months, L',') + 1;
        if (items != 12) {
            Report(FormatText(L"Language error in %ls:\nDelimited list '%ls' contains %d '%ls' delimited items "
                              L"(should be %d)",
                              file.c_str(), L"MONTHS", static_cast<int>(items), L",", 12));
            clean = false;
        }
    }
    // Only this map's own texts are checked, not those of its fallbacks.
    for (const auto& [id, text] : map.Entries()) {
        if (CountOf(text, L'|') % 2 != 0) {
            Report(FormatText(L"Language error in %ls:\nString '%ls' has an uneven number of '%ls' delimiters.",
                              file.c_str(), text.c_str(), L"|"));
            clean = false;
        }
    }
    return clean;
}

void SetLanguageErrorReporter(LanguageErrorReporter reporter)
{
    // An empty function brings back the message box.
    Reporter() = std::move(reporter);
}

void SetLanguageErrorTitle(const std::wstring* title)
{
    // Only the pointer is kept, and the string is read at each report, so it must stay alive while
    // reports can happen.
    g_title = title;
}
