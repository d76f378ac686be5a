#pragma once
// Brand web pages ("ONLINEHELP", "CONTACTUS", "TK_BAR01"...) opened through
// the suite library, and the start-up hooks that use the library.
#include "app/StartupHooks.h"
#include "app/SuiteBinding.h"
#include <string>

// Opens the page through a marshalled call from the calling (user-interface)
// thread. False when the library did not open it.
bool OpenBrandPage(std::wstring_view language, std::wstring_view pageKey, const CSuiteBinding& binding = SuiteBinding());

// OpenBrandPage (throws when the page was not opened) and BackgroundRequests
// (starts the whitelist download and lets scans wait for it).
void InstallSuiteHooks(CStartupHookTable& hooks);
