#pragma once
// The nine everyday options as the rest of the program reads them: the live
// tick of the general settings page's box (ticked but not yet saved already
// counts), the stored value while no page is registered.
#include "config/Settings.h"
#include <functional>
#include <optional>

// True when the option is on.
bool IsGeneralOptionSet(const IntSetting& option);

// The general settings page registers what its boxes say (nullopt for an
// option it does not show); an empty function unregisters.
using GeneralOptionSource = std::function<std::optional<bool>(const IntSetting& option)>;
void SetGeneralOptionSource(GeneralOptionSource source);
