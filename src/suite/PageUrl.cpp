/*
 * Builds the brand page address from a checked page key and percent-encoded query values on top of
 * the parsed service URL. The caller is expected to run IsPageKey first, because BuildPageAddress
 * inserts the key without encoding it.
 */
#include "suite/PageUrl.h"
#include <string>

bool IsPageKey(const wchar_t* key)
{
    if (!key || !*key)
        return false;
    size_t length = 0;
    // The length test runs before a character is accepted, so a 65th character fails and 64 is the
    // maximum.
    for (; *key; ++key, ++length) {
        const wchar_t c = *key;
        if (length >= 64 || !((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
                              c == L'_'))
            return false;
    }
    return true;
}

std::wstring PercentEncode(const wchar_t* text)
{
    std::wstring out;
    if (!text || !*text)
        return out;
    // With a length of -1 the count includes the terminator, which the loop below stops at.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(bytes > 0 ? bytes : 0, '\0');
    if (bytes > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0)
            break;
        // Only unreserved characters pass, so '&', '=' and '#' in a value cannot add parameters.
        // For example, é (UTF-8 C3 A9) becomes "%C3%A9" and a space becomes "%20".
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(static_cast<wchar_t>(c));
        } else {
            out.push_back(L'%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::wstring BuildPageAddress(const CServiceUrl& url, const wchar_t* pageKey, const wchar_t* language,
                              const wchar_t* product, const wchar_t* partner)
{
    std::wstring path = url.basePath + L"/pages/" + pageKey;
    // A null or empty argument gives an empty value, as in "lang=".
    path += L"?lang=" + PercentEncode(language);
    path += L"&product=" + PercentEncode(product);
    path += L"&partner=" + PercentEncode(partner);
    return url.Address(path);
}
