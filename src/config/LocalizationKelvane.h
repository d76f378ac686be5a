#pragma once
// The application's localized texts: one map for the whole run, its
// formatter context, and GetText with the English fallbacks. Works without
// any window (engine threads and the console program use it).
#include "resources/Localization.h"

// INSTALL_VERSION, PROGRAM (also CompanyName), BRAND from the installation
// description, and BR (a line break).
class CLocalizationKelvane : public CLocalizationFormatterContext {
public:
    CLocalizationKelvane();
};

// The application's map (the chosen language file).
CLocalizationMap& ApplicationStrings();
const CLocalizationKelvane& ApplicationContext();

// Loads "Languages\Language_<code>.xml" of the program folder into the
// application map, replacing texts already there.
bool LoadApplicationLanguage(const std::wstring& code);

// The text of id with the application's context. When the id is missing,
// the English file "Languages\language_EN.xml" and then the built-in English
// table are taken in, each at most once per run; an id missing from all of
// them gives "|id|".
std::wstring GetText(std::wstring_view id, const FormatValues& values = {});

// The languages installed in the program folder's "Languages" folder.
// validate: check each file (the per-user setting ValidateLanguages).
std::vector<LanguageInfo> ListLanguages(bool validate);

// Empties the application map and forgets which fallbacks were taken.
// Only while no other thread uses the texts (tests, before start-up).
void ResetApplicationStrings();
