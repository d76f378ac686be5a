#pragma once
// Localized texts: a map from string id to text filled from XML language
// files, with placeholders between vertical bars ("|PROGRAM| is ready")
// filled from per-call values, a formatter context, or other string ids.
#include <objidl.h>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// ---- formatter context ----

// A named value a placeholder can stand for.
class IFormatParameter {
public:
    virtual ~IFormatParameter() = default;
    virtual void WriteValue(std::wstring& out) const = 0;
};

class CFormatParameter_ConstString : public IFormatParameter {
public:
    explicit CFormatParameter_ConstString(std::wstring text) : m_text(std::move(text)) {}
    void WriteValue(std::wstring& out) const override { out += m_text; }

private:
    std::wstring m_text;
};

// A value that may change during the run: the parameter refers to the
// variable and writes its current value (text as is, integers in decimal).
template <class T>
class TFormatParameter : public IFormatParameter {
public:
    explicit TFormatParameter(const T& variable) : m_variable(&variable) {}
    void WriteValue(std::wstring& out) const override
    {
        if constexpr (std::is_integral_v<T>)
            out += std::to_wstring(*m_variable);
        else
            out += *m_variable;
    }

private:
    const T* m_variable;
};

class CLocalizationFormatterContext {
public:
    virtual ~CLocalizationFormatterContext() = default;
    void SetParameter(std::wstring name, std::shared_ptr<const IFormatParameter> parameter);
    const IFormatParameter* FindParameter(std::wstring_view name) const;

private:
    std::map<std::wstring, std::shared_ptr<const IFormatParameter>, std::less<>> m_parameters;
};

// ---- per-call values ----

struct FormatValue {
    FormatValue(std::wstring name, std::wstring value) : Name(std::move(name)), Value(std::move(value)) {}
    FormatValue(std::wstring name, long long number) : Name(std::move(name)), Value(std::to_wstring(number)) {}
    std::wstring Name;
    std::wstring Value;
};
using FormatValues = std::vector<FormatValue>;

// ---- the map ----

class CLocalizationMap {
public:
    // Placeholders nested deeper than this stay unresolved.
    static constexpr int kMaxNesting = 16;

    CLocalizationMap() = default;
    CLocalizationMap(const CLocalizationMap&) = delete;
    CLocalizationMap& operator=(const CLocalizationMap&) = delete;
    ~CLocalizationMap();

    // Reads a language file; with overwrite an id already present takes the
    // new text. False when the XML could not be read (texts read before the
    // fault stay).
    bool LoadXMLFile(ISequentialStream* stream, bool overwrite);
    void Set(std::wstring id, std::wstring text, bool overwrite = true);
    // This map's own texts (ids compared exactly, case matters).
    const std::map<std::wstring, std::wstring, std::less<>>& Entries() const noexcept { return m_entries; }
    void Clear();

    // The text of id: this map's own, else the first fallback map's that has it.
    const std::wstring* Find(std::wstring_view id) const;
    // Appends a map consulted after this one and every earlier fallback.
    // Readers on other threads see it complete or not at all.
    void AddFallback(std::unique_ptr<CLocalizationMap> fallback);

    // Resolves id into out (appended): per-call values first, then the
    // context, then the texts. Placeholders in texts are resolved the same
    // way; values from per-call values and the context are used literally.
    // An id found nowhere gives "|id|" and false.
    bool Lookup(std::wstring_view id, std::wstring& out, const FormatValues* values = nullptr,
                const CLocalizationFormatterContext* context = nullptr) const;

private:
    struct Resolution;
    bool Resolve(std::wstring_view id, Resolution& r) const;

    std::map<std::wstring, std::wstring, std::less<>> m_entries;
    std::atomic<CLocalizationMap*> m_fallback{nullptr};   // owned
};

// Opens the file and reads it into map; false when it cannot be opened or read.
bool LoadLanguageFile(const std::wstring& path, CLocalizationMap& map, bool overwrite);

// ---- languages ----

struct LanguageInfo {
    std::wstring NativeName;
    std::wstring EnglishName;
    std::wstring Code;   // "EN" from Language_EN.xml
    // "native (English)"
    std::wstring DisplayName() const { return NativeName + L" (" + EnglishName + L")"; }
};

// Every "Language_*.xml" in the folder that loads.
std::vector<LanguageInfo> ListLanguagesIn(const std::wstring& languagesFolder, bool validate);

// Checks a loaded language file: MONTHS must hold 12 comma-separated items,
// every text an even number of bars. Each problem is reported; true when
// there was none.
bool ValidateLanguage(const CLocalizationMap& map);

// Where ValidateLanguage reports (default: an OK message box).
using LanguageErrorReporter = std::function<void(const std::wstring& message)>;
void SetLanguageErrorReporter(LanguageErrorReporter reporter);
// The default reporter's message box title, read when it reports; the
// installation registers its program name here (no title while none is).
void SetLanguageErrorTitle(const std::wstring* title);
