/*
 * Keeps one map of application texts, the formatter context that fills installation values into
 * them, and the English fallbacks that are loaded on demand. GetText looks up the map; on a miss
 * it loads the next fallback source under a lock and tries again, until the id is found or both
 * sources are taken. g_sourcesTaken counts the sources taken, so lookups read it without a lock.
 * ResetApplicationStrings clears the map and the count together.
 */
#include "config/LocalizationKelvane.h"
#include "config/Installation.h"
#include "base/Windows.h"
#include "resource_ids.h"
#include "resources/DataResource.h"
#include <atomic>

namespace {

// Fallback sources in the order they are taken.
enum FallbackSource : unsigned { kEnglishFile = 0, kBuiltInTable = 1, kSourceCount = 2 };

// Runs from 0 to kSourceCount. A source that fails to load sets it straight to kSourceCount, so no
// further fallback is tried.
std::atomic<unsigned> g_sourcesTaken{0};
SRWLOCK g_fallbackLock = SRWLOCK_INIT;

// Loads one fallback source into a map of its own. A missing English file is
// not a failure (it is skipped); a source that does not read is.
bool LoadFallback(unsigned source, std::unique_ptr<CLocalizationMap>& map)
{
    map = std::make_unique<CLocalizationMap>();
    if (source == kEnglishFile) {
        std::wstring path = Installation().ProgramFolder + L"\\Languages\\language_EN.xml";
        // A missing English file is counted as taken with no map added, so the next miss moves on
        // to the built-in table.
        if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            map.reset();
            return true;
        }
        return LoadLanguageFile(path, *map, false);
    }
    TRefPtr<IStream> table = OpenDataResource(IDR_LANGUAGE_EN);
    return table && map->LoadXMLFile(table.get(), false);
}

// Takes the next source unless another caller did since `seen` was read.
void TakeNextSource(unsigned seen)
{
    AcquireSRWLockExclusive(&g_fallbackLock);
    // If another thread has already moved the count past seen, nothing is loaded; the caller's
    // loop simply looks up again.
    if (g_sourcesTaken.load() == seen) {
        std::unique_ptr<CLocalizationMap> map;
        bool ok = LoadFallback(seen, map);
        // Published complete: lookups on other threads take no lock.
        if (ok && map)
            ApplicationStrings().AddFallback(std::move(map));
        g_sourcesTaken.store(ok ? seen + 1 : kSourceCount);
    }
    ReleaseSRWLockExclusive(&g_fallbackLock);
}

} // namespace

CLocalizationKelvane::CLocalizationKelvane()
{
    const CInstallation& installation = Installation();
    // PROGRAM and CompanyName share one parameter object.
    auto program = std::make_shared<TFormatParameter<std::wstring>>(installation.ProgramName);
    SetParameter(L"INSTALL_VERSION", std::make_shared<TFormatParameter<std::wstring>>(installation.Version));
    SetParameter(L"PROGRAM", program);
    SetParameter(L"CompanyName", program);
    SetParameter(L"BRAND", std::make_shared<TFormatParameter<std::wstring>>(installation.Brand));
    SetParameter(L"BR", std::make_shared<CFormatParameter_ConstString>(L"\r\n"));
}

CLocalizationMap& ApplicationStrings()
{
    static CLocalizationMap map;
    return map;
}

const CLocalizationKelvane& ApplicationContext()
{
    static const CLocalizationKelvane context;
    return context;
}

bool LoadApplicationLanguage(const std::wstring& code)
{
    std::wstring path = Installation().ProgramFolder + L"\\Languages\\Language_" + code + L".xml";
    return LoadLanguageFile(path, ApplicationStrings(), true);
}

std::wstring GetText(std::wstring_view id, const FormatValues& values)
{
    std::wstring text;
    for (;;) {
        // The count is read before the lookup. For example, a miss at 0 loads the English file; a
        // miss at 1 loads the built-in table; a miss at 2 returns whatever text the failed lookup
        // left.
        unsigned seen = g_sourcesTaken.load();
        text.clear();
        if (ApplicationStrings().Lookup(id, text, &values, &ApplicationContext()) || seen >= kSourceCount)
            return text;
        TakeNextSource(seen);
    }
}

std::vector<LanguageInfo> ListLanguages(bool validate)
{
    return ListLanguagesIn(Installation().ProgramFolder + L"\\Languages", validate);
}

void ResetApplicationStrings()
{
    // Holds the same lock as TakeNextSource while clearing, so the map and the count are reset
    // together.
    AcquireSRWLockExclusive(&g_fallbackLock);
    ApplicationStrings().Clear();
    g_sourcesTaken.store(0);
    ReleaseSRWLockExclusive(&g_fallbackLock);
}
