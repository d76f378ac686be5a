// The exports of SanquorLight.dll. Each one turns every failure into its
// result: nothing thrown inside crosses into the caller.
#include "base/Windows.h"
#include "suite/PageUrl.h"
#include "suite/SuiteConfig.h"
#include "suite/SuiteError.h"
#include "suite/UpdateInstance.h"
#include "SuitePublicKey.h"
#include <mutex>
#include <new>
#include <shellapi.h>
#include <unordered_set>

namespace {

// Handles are checked against the live instances, so that a stale or made-up
// handle is refused instead of followed.
class CInstanceTable {
public:
    // The pointer itself is the handle; it is recorded before being returned, so Find accepts it
    // at once.
    INT_PTR Add(CUpdateInstance* instance)
    {
        std::lock_guard lock(m_lock);
        m_live.insert(instance);
        return reinterpret_cast<INT_PTR>(instance);
    }
    CUpdateInstance* Find(INT_PTR handle)
    {
        std::lock_guard lock(m_lock);
        auto* instance = reinterpret_cast<CUpdateInstance*>(handle);
        // Only pointers present in the set are returned; anything else yields null without being
        // dereferenced.
        return m_live.count(instance) ? instance : nullptr;
    }
    CUpdateInstance* Remove(INT_PTR handle)
    {
        std::lock_guard lock(m_lock);
        auto* instance = reinterpret_cast<CUpdateInstance*>(handle);
        // erase succeeds only once per instance, so a second release returns null.
        return m_live.erase(instance) ? instance : nullptr;
    }

private:
    std::mutex m_lock;
    std::unordered_set<CUpdateInstance*> m_live;
};

CInstanceTable& Instances()
{
    static CInstanceTable table;
    return table;
}

// Turns a CSuiteError into its code and any other exception, such as bad_alloc, into
// SQ_E_INTERNAL, so the noexcept export never throws.
template <class Call>
DWORD Guarded(Call&& call) noexcept
{
    try {
        return call();
    } catch (const CSuiteError& e) {
        return e.code;
    } catch (...) {
        return SQ_E_INTERNAL;
    }
}

TransferProgress ProgressOf(SQ_PROGRESS_CALLBACK callback, void* context)
{
    // An empty function tells the transfer there is no callback. The C callback's reserved
    // argument is always 0, and any non-zero return means cancel.
    if (!callback)
        return {};
    return [callback, context](uint64_t received, uint64_t total) {
        return callback(context, received, 0, total) != 0;
    };
}

} // namespace

extern "C" {

INT_PTR WINAPI SQ_createUpdateInstance(void)
{
    try {
        // A failed allocation or constructor yields 0, which is never a live handle.
        return Instances().Add(new CUpdateInstance(kSuitePublicKeyBase64));
    } catch (...) {
        return 0;
    }
}

// The current version and reserved arguments are unnamed and not read.
DWORD WINAPI SQ_checkForUpdate(INT_PTR instance, const wchar_t* product, const wchar_t*, const wchar_t*)
{
    return Guarded([&]() -> DWORD {
        CUpdateInstance* self = Instances().Find(instance);
        return self ? self->Check(product) : DWORD{SQ_E_INVALID_ARGUMENT};
    });
}

const wchar_t* WINAPI SQ_getAvailableVersion(INT_PTR instance)
{
    // An unknown handle gives "" rather than an error code.
    CUpdateInstance* self = Instances().Find(instance);
    return self ? self->AvailableVersion() : L"";
}

DWORD WINAPI SQ_downloadUpdate(INT_PTR instance, const wchar_t* target, SQ_PROGRESS_CALLBACK progress, void* context)
{
    return Guarded([&]() -> DWORD {
        CUpdateInstance* self = Instances().Find(instance);
        return self ? self->Download(target, ProgressOf(progress, context)) : DWORD{SQ_E_INVALID_ARGUMENT};
    });
}

void WINAPI SQ_releaseUpdateInstance(INT_PTR instance)
{
    // Removing first means a stale or repeated handle deletes null, which does nothing.
    delete Instances().Remove(instance);
}

DWORD WINAPI SQ_syncFile(INT_PTR instance, const wchar_t* localPath, const wchar_t* product, const wchar_t* remoteName,
                         const wchar_t*, SQ_PROGRESS_CALLBACK progress, void* context)
{
    return Guarded([&]() -> DWORD {
        CUpdateInstance* self = Instances().Find(instance);
        return self ? self->Sync(localPath, product, remoteName, ProgressOf(progress, context))
                    : DWORD{SQ_E_INVALID_ARGUMENT};
    });
}

BOOL WINAPI SQ_openUrl(const wchar_t* language, const wchar_t* product, const wchar_t* partner, const wchar_t*,
                       const wchar_t*, const wchar_t* pageKey)
{
    try {
        // The key is checked before the configuration is read, so a bad key sends nothing and
        // opens nothing.
        if (!IsPageKey(pageKey))
            return FALSE;
        // A missing or refused URL throws, and the catch below turns it into FALSE.
        const CServiceUrl url = CServiceUrl::Parse(ReadSuiteConfig().baseUrl);
        const std::wstring address = BuildPageAddress(url, pageKey, language, product, partner);
        SHELLEXECUTEINFOW info{sizeof info};
        // NOASYNC makes ShellExecuteExW finish the launch before returning; FLAG_NO_UI suppresses
        // error dialogs.
        info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"open";
        info.lpFile = address.c_str();
        info.nShow = SW_SHOWNORMAL;
        return ::ShellExecuteExW(&info);
    } catch (...) {
        return FALSE;
    }
}

} // extern "C"
