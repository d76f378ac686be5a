#pragma once
// The address of a brand web page: <base>/pages/<KEY>?lang=..&product=..&partner=..
// built here from checked parts, never taken from the service.
#include "suite/ServiceUrl.h"

// Letters, digits and '_', 1 to 64 of them.
bool IsPageKey(const wchar_t* key);
// UTF-8, every byte but letters, digits and "-._~" as %XX.
std::wstring PercentEncode(const wchar_t* text);
std::wstring BuildPageAddress(const CServiceUrl& url, const wchar_t* pageKey, const wchar_t* language,
                              const wchar_t* product, const wchar_t* partner);
