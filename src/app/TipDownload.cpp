/*
 * Checks tip language codes and fetches the tip file for a language through the suite library,
 * falling back to English. That fetch runs on a self-deleting thread that reports to the page by
 * posted messages.
 */
#include "app/TipDownload.h"
#include "app/SuiteCalls.h"
#include "base/Text.h"
#include "base/WindowMessages.h"
#include "logs/DebuggingLog.h"

bool IsTipLanguageCode(std::wstring_view code)
{
    // For example "pt-BR" and "EN_1" pass, while "", "-x", "../EN" and a 17-character code fail.
    if (code.empty() || code.size() > 16 || code.front() == L'-')
        return false;
    for (wchar_t c : code)
        if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' ||
              c == L'-'))
            return false;
    return true;
}

std::wstring TipFileName(std::wstring_view code)
{
    return IsTipLanguageCode(code) ? L"TipofDay_" + std::wstring(code) + L".xml" : std::wstring();
}

TipFetchResult FetchTipFiles(const CSuiteBinding& binding, const std::wstring& dataFolder, const std::wstring& product,
                             const std::wstring& language)
{
    TipFetchResult result;
    auto fetch = [&](const std::wstring& code) -> DWORD {
        const std::wstring name = TipFileName(code);
        // A refused code never reaches the library; its result is SQ_E_UNSAFE_NAME.
        if (name.empty())
            return SQ_E_UNSAFE_NAME;
        // The remote name equals the local file name, which lies in the data folder.
        return SyncSuiteFile(binding, dataFolder + L"\\" + name, product, name);
    };
    result.first = fetch(language);
    // English is tried only after a failure and never for EN itself, compared without case, so
    // "en" is fetched once; otherwise english keeps its default.
    if (result.first != 0 && !EqualsNoCase(language, L"EN")) {
        result.englishTried = true;
        result.english = fetch(L"EN");
    }
    return result;
}

CTipDownload::CTipDownload(HWND page, std::wstring dataFolder, std::wstring product, std::wstring language,
                           const CSuiteBinding& binding)
    : CBaseThread(reinterpret_cast<UINT_PTR>(page), kDeleteSelf), m_dataFolder(std::move(dataFolder)),
      m_product(std::move(product)), m_language(std::move(language)), m_binding(binding)
{
}

DWORD CTipDownload::Run()
{
    bool fetched = false;
    try {
        CMultithreadedApartment apartment;
        Post(UM_TIPS_FETCHING, 0, 0);
        const TipFetchResult result = FetchTipFiles(m_binding, m_dataFolder, m_product, m_language);
        // Only the first fetch decides the message; an English result is not looked at here.
        fetched = result.first == 0;
        if (!fetched)
            LogFailure(GetRootBatch().get(), L"Tip download failed: " + SuiteResultText(result.first));
    } catch (...) {
        LogCaughtException(GetRootBatch().get(), L"tip download");
    }
    Post(fetched ? UM_TIPS_FETCHED : UM_TIPS_NOT_FETCHED, 0, 0);
    return fetched ? 1 : 0;
}
