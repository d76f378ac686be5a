/*
 * Opens brand web pages through the bound suite library and fills the two start-up hooks that
 * depend on it. The OpenBrandPage hook wraps OpenBrandPage and throws when the page stays closed;
 * the BackgroundRequests hook registers the whitelist wait before the download starts.
 */
#include "app/BrandPages.h"
#include "app/MarshalledCall.h"
#include "app/RegistryCleanerApp.h"
#include "app/WhiteListDownload.h"
#include "base/LoggingExceptions.h"
#include "config/Installation.h"

bool OpenBrandPage(std::wstring_view language, std::wstring_view pageKey, const CSuiteBinding& binding)
{
    if (!binding.IsBound())
        throw CMessageException(L"the suite library is not bound");
    // The views are copied into strings so that the lambda passes null-terminated pointers; a
    // wstring_view need not end in a null.
    const std::wstring lang(language), key(pageKey), partner = Installation().PartnerID;
    BOOL opened = FALSE;
    CallInMultithreadedApartment(
        [&] { opened = binding.openUrl(lang.c_str(), L"KVREG", partner.c_str(), L"", L"", key.c_str()); });
    return opened != FALSE;
}

void InstallSuiteHooks(CStartupHookTable& hooks)
{
    hooks.Set(StartupStep::OpenBrandPage, [](CRegistryCleanerApp& app, std::wstring_view key) {
        if (!OpenBrandPage(app.LanguageCode, key))
            throw CMessageException(L"the page " + std::wstring(key) + L" could not be opened");
    });
    hooks.Set(StartupStep::BackgroundRequests, [](CRegistryCleanerApp&, std::wstring_view) {
        RegisterWhiteListDownloadWait();
        CWhiteListDownload::Start(Installation().DataFolder);
    });
}
