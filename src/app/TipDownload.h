#pragma once
// The overview page's tips: "TipofDay_<language>.xml" fetched into the data
// folder with the tips product code, the English file when that fails. The
// language code is part of a file name, so it is checked first.
#include "app/SuiteBinding.h"
#include "base/BaseThread.h"
#include <string>

// Letters, digits, '_' and '-', 1 to 16 of them, not starting with '-'.
bool IsTipLanguageCode(std::wstring_view code);
// "TipofDay_<code>.xml"; empty for a refused code.
std::wstring TipFileName(std::wstring_view code);

struct TipFetchResult {
    DWORD first = SQ_E_INVALID_ARGUMENT;    // the language's file
    DWORD english = SQ_E_INVALID_ARGUMENT;  // the English file, when it was fetched
    bool englishTried = false;
};

// Fetches the language's file and, when that fails and the language is not
// EN, the English one. Throws CMessageException when the library is not bound.
TipFetchResult FetchTipFiles(const CSuiteBinding& binding, const std::wstring& dataFolder, const std::wstring& product,
                             const std::wstring& language);

// The tip thread: joins the multithreaded apartment, posts
// UM_TIPS_FETCHING, fetches, then posts UM_TIPS_FETCHED when the first
// fetch succeeded and UM_TIPS_NOT_FETCHED otherwise (also after an
// exception). Deletes itself.
class CTipDownload : public CBaseThread {
public:
    CTipDownload(HWND page, std::wstring dataFolder, std::wstring product, std::wstring language,
                 const CSuiteBinding& binding = SuiteBinding());
    DWORD Run() override;

private:
    std::wstring m_dataFolder, m_product, m_language;
    CSuiteBinding m_binding;
};
