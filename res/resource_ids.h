#pragma once
// Resource ids shared by the resource scripts and the code.

// DATA resources
#define IDR_LANGUAGE_EN 238   // built-in English language table (Languages/Language_EN.xml)
#define IDR_WHITELIST 267     // built-in whitelist (whitelist.xml)
