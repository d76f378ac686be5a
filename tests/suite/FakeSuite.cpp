/*
 * Implements the seven library entry points as free functions that read the script and write the
 * log of the FakeSuite that g_fake points to. The constructor binds these functions into its
 * CSuiteBinding and sets g_fake, and the destructor clears it. The entry points therefore work
 * only while a FakeSuite lives, and the newest one takes all calls. The counters are atomic
 * because calls may come from a request's worker thread.
 */
#include "FakeSuite.h"
#include <objbase.h>
#include <stdexcept>

namespace {

FakeSuite* g_fake = nullptr;

INT_PTR WINAPI Create()
{
    // A zero createResult models a failed creation and is not counted, which keeps created and
    // released comparable.
    INT_PTR handle = g_fake->script.createResult;
    if (handle)
        ++g_fake->log.created;
    return handle;
}

DWORD WINAPI Check(INT_PTR, const wchar_t*, const wchar_t*, const wchar_t*)
{
    if (g_fake->script.throwInCheck)
        throw std::runtime_error("fake failure");
    return g_fake->script.checkResult;
}

const wchar_t* WINAPI Available(INT_PTR)
{
    return g_fake->script.available.c_str();
}

DWORD WINAPI Download(INT_PTR, const wchar_t*, SQ_PROGRESS_CALLBACK progress, void* context)
{
    const FakeSuiteScript& s = g_fake->script;
    // Reports total × step / steps: with the defaults 4096 and 4, that is 1024, 2048, 3072 and
    // 4096. A nonzero return from the callback ends the download with SQ_E_CANCELLED.
    for (int step = 1; step <= s.progressSteps; ++step) {
        if (s.onProgressStep)
            s.onProgressStep(step);
        ::Sleep(120); // past the worker's progress interval, so that each step is posted
        if (progress(context, s.downloadTotal * step / s.progressSteps, 0, s.downloadTotal)) {
            g_fake->log.downloadCancelled = true;
            return SQ_E_CANCELLED;
        }
    }
    return s.downloadResult;
}

void WINAPI Release(INT_PTR)
{
    ++g_fake->log.released;
}

DWORD WINAPI Sync(INT_PTR, const wchar_t* local, const wchar_t* product, const wchar_t* remote, const wchar_t*,
                  SQ_PROGRESS_CALLBACK, void*)
{
    // Logged before the script's hook runs, so a hook that blocks still leaves the call in the
    // log.
    g_fake->log.syncs.push_back(std::wstring(local) + L"|" + product + L"|" + remote);
    return g_fake->script.sync ? g_fake->script.sync(remote) : 0;
}

BOOL WINAPI Open(const wchar_t* lang, const wchar_t* product, const wchar_t* partner, const wchar_t*, const wchar_t*,
                 const wchar_t* key)
{
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    // Also false when the calling thread has no COM apartment and the query fails.
    g_fake->log.openedInMta = SUCCEEDED(::CoGetApartmentType(&type, &qualifier)) && type == APTTYPE_MTA;
    g_fake->log.opened.push_back(std::wstring(lang) + L"|" + product + L"|" + partner + L"|" + key);
    return g_fake->script.openResult;
}

} // namespace

FakeSuite::FakeSuite() : m_binding{Create, Check, Available, Download, Release, Sync, Open}
{
    g_fake = this;
}

FakeSuite::~FakeSuite()
{
    g_fake = nullptr;
}
