/*
 * Parses and checks the configured base URL with WinHttpCrackUrl and rebuilds request paths and
 * full addresses from its parts. Parse is the only place that enforces the https-or-loopback rule;
 * PathOf and Address assume a value it produced.
 */
#include "suite/ServiceUrl.h"
#include "suite/SuiteError.h"
#include <winhttp.h>

namespace {

bool IsLoopbackHost(const std::wstring& host)
{
    return host == L"127.0.0.1" || host == L"localhost" || host == L"::1" || host == L"[::1]";
}

} // namespace

CServiceUrl CServiceUrl::Parse(const std::wstring& text)
{
    if (text.empty())
        Fail(SQ_E_NO_URL);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // Lengths of -1 with null buffers make WinHttpCrackUrl point into text instead of copying, so
    // each part is read through its pointer and length.
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength = parts.dwPasswordLength =
        parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(text.c_str(), static_cast<DWORD>(text.size()), 0, &parts))
        Fail(SQ_E_INSECURE_URL);
    // Any user name, password, query or fragment is refused, as is a URL without a host.
    if (parts.dwUserNameLength || parts.dwPasswordLength || parts.dwExtraInfoLength || !parts.dwHostNameLength)
        Fail(SQ_E_INSECURE_URL);
    CServiceUrl url;
    url.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    url.port = parts.nPort;
    url.loopback = IsLoopbackHost(url.host);
    url.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    if (!url.secure && !(parts.nScheme == INTERNET_SCHEME_HTTP && url.loopback))
        Fail(SQ_E_INSECURE_URL);
    url.basePath.assign(parts.lpszUrlPath ? parts.lpszUrlPath : L"", parts.dwUrlPathLength);
    while (!url.basePath.empty() && url.basePath.back() == L'/')
        url.basePath.pop_back();
    return url;
}

std::wstring CServiceUrl::PathOf(const std::string& relative) const
{
    // Widening byte by byte is exact only for ASCII, which IsRelativePath guarantees: "" plus
    // "a/b" gives "/a/b".
    return basePath + L"/" + std::wstring(relative.begin(), relative.end());
}

std::wstring CServiceUrl::Address(const std::wstring& path) const
{
    std::wstring address = secure ? L"https://" : L"http://";
    // A bare IPv6 host gets brackets so its colons are not read as a port.
    address += host.find(L':') != std::wstring::npos && host.front() != L'[' ? L"[" + host + L"]" : host;
    const bool defaultPort = port == (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
    if (!defaultPort)
        address += L":" + std::to_wstring(port);
    return address + path;
}
