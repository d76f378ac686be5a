#pragma once
// The service's base address, checked before any traffic: https, or plain
// http only to this machine; no user name, password, query or fragment.
#include "base/Windows.h"
#include <winhttp.h>
#include <string>

struct CServiceUrl {
    bool secure = false;
    bool loopback = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring basePath; // without a trailing '/'; "" for the root

    // Throws CSuiteError: SQ_E_NO_URL for an empty text, SQ_E_INSECURE_URL
    // for anything refused.
    static CServiceUrl Parse(const std::wstring& text);

    // The request path of a file below the base ("/base/relative").
    std::wstring PathOf(const std::string& relative) const;
    // The whole address of that path, for the browser.
    std::wstring Address(const std::wstring& path) const;
};
