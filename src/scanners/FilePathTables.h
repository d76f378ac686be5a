#pragma once
// Process-wide tables of the file path evaluator. Each is built on first use
// (under the language's guarantee for function-local statics, so two threads
// never build one twice) and never changes afterwards.
#include <string>
#include <string_view>
#include <vector>

// The characters an environment variable name may hold besides letters and digits.
bool IsEnvNameExtraChar(wchar_t c) noexcept;

// Characters that cannot stand in a file name: U+0000..U+001F and <>:?|* (38).
std::wstring_view IllegalPathChars() noexcept;
// Characters that rarely stand in a file name: ;,&+=%#^@![] (12).
std::wstring_view UnlikelyPathChars() noexcept;

// PATHEXT in lower case, split at ';', in order, without empty pieces.
// Empty when the variable is not set.
const std::vector<std::wstring>& ExecutableExtensions();

// The folder a path under a 64-bit folder may really live in (program files,
// system, and the sysnative alias of the system folder), or null.
// Keys are compared ignoring case.
const std::wstring* FindRedirectedFolder(std::wstring_view folder);
