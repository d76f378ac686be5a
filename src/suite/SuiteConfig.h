#pragma once
// Where the service is: read at every call from "Sanquor.cts" beside the
// library (the brand names the settings key) and the machine values
// UpdateURL and UpdateTimeout under HKLM\SOFTWARE\<brand>\KVREG.
#include "base/Windows.h"
#include <string>

struct SuiteConfig {
    std::wstring baseUrl;        // empty: no service configured
    DWORD stallTimeoutMs = 30000; // UpdateTimeout seconds, 1 to 600
};

SuiteConfig ReadSuiteConfig();

// The folder of the running library (no trailing backslash).
std::wstring SuiteModuleFolder();
