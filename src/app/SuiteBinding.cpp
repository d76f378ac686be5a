/*
 * Binds the suite library: CSuiteLibrary loads it and resolves seven SQ_ exports into a
 * CSuiteBinding, throwing at the first one that is missing. IsBound reports whether all seven are
 * set, and SuiteBinding() returns one static binding for the process. CSuiteInstance needs a bound
 * binding, creates an update handle from it and releases that handle when destroyed.
 * SuiteResultText turns result codes into readable text.
 */
#include "app/SuiteBinding.h"
#include "base/LoggingExceptions.h"
#include "base/Text.h"

bool CSuiteBinding::IsBound() const noexcept
{
    return createUpdateInstance && checkForUpdate && getAvailableVersion && downloadUpdate && releaseUpdateInstance &&
           syncFile && openUrl;
}

CSuiteBinding& SuiteBinding()
{
    static CSuiteBinding binding;
    return binding;
}

namespace {

template <class Function>
void Look(HMODULE module, const char* name, Function& slot)
{
    // The cast goes through void* to reach the typed function pointer; a null result throws with
    // the last error and the export's name.
    slot = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    if (!slot)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32,
                                  FormatText(L"the suite library lacks %hs", name));
}

} // namespace

CSuiteLibrary::CSuiteLibrary(const std::wstring& path)
    : m_module(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH))
{
    if (!m_module)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32, L"the suite library could not be loaded: " + path);
    HMODULE module = m_module.get();
    Look(module, "SQ_createUpdateInstance", m_binding.createUpdateInstance);
    Look(module, "SQ_checkForUpdate", m_binding.checkForUpdate);
    Look(module, "SQ_getAvailableVersion", m_binding.getAvailableVersion);
    Look(module, "SQ_downloadUpdate", m_binding.downloadUpdate);
    Look(module, "SQ_releaseUpdateInstance", m_binding.releaseUpdateInstance);
    Look(module, "SQ_syncFile", m_binding.syncFile);
    Look(module, "SQ_openUrl", m_binding.openUrl);
}

CSuiteInstance::CSuiteInstance(const CSuiteBinding& binding) : m_binding(binding)
{
    if (!m_binding.IsBound())
        throw CMessageException(L"the suite library is not bound");
    m_handle = m_binding.createUpdateInstance();
    // A null handle throws from the constructor, so the destructor runs only for a handle that
    // createUpdateInstance returned.
    if (!m_handle)
        throw CMessageException(L"the suite library made no instance");
}

CSuiteInstance::~CSuiteInstance()
{
    m_binding.releaseUpdateInstance(m_handle);
}

std::wstring SuiteResultText(DWORD code)
{
    static const wchar_t* const kTexts[] = {
        L"success",
        L"invalid argument",
        L"no update address is configured",
        L"the update address is not secure",
        L"the server could not be reached",
        L"the server's certificate was refused",
        L"the server timed out",
        L"the server answered with an error",
        L"the server redirected",
        L"the manifest is malformed",
        L"the manifest is too large",
        L"the library holds no update key",
        L"the manifest's signature does not verify",
        L"the manifest does not list it",
        L"the download has the wrong size",
        L"the download has the wrong hash",
        L"a name was refused",
        L"cancelled",
        L"the local file could not be written",
        L"no update is available",
        L"the transfer failed",
        L"internal failure",
    };
    // Ties the table length to the result codes: codes 0 to SQ_E_INTERNAL index their text, so
    // code 2 gives "no update address is configured (2)", and any larger code, such as 99, gives
    // "error 99".
    static_assert(sizeof kTexts / sizeof kTexts[0] == SQ_E_INTERNAL + 1, "one text per result code");
    if (code < sizeof kTexts / sizeof kTexts[0])
        return FormatText(L"%ls (%lu)", kTexts[code], static_cast<unsigned long>(code));
    return FormatText(L"error %lu", static_cast<unsigned long>(code));
}
