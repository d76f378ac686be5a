#pragma once
// The window the pages are shown in: the settings page's sub-page area.
#define IDD_SETTINGS_HOST 4100
