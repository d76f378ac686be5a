/*
 * Joins the thread to the multithreaded COM apartment for an object's life, and runs one sync
 * through a fresh instance.
 */
#include "app/SuiteCalls.h"
#include <objbase.h>

CMultithreadedApartment::CMultithreadedApartment() : m_hr(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}

CMultithreadedApartment::~CMultithreadedApartment()
{
    // S_FALSE also counts as success here, so it is balanced too.
    if (SUCCEEDED(m_hr))
        ::CoUninitialize();
}

DWORD SyncSuiteFile(const CSuiteBinding& binding, const std::wstring& localPath, const std::wstring& product,
                    const std::wstring& remoteName, SQ_PROGRESS_CALLBACK progress, void* context)
{
    CSuiteInstance instance(binding);
    return binding.syncFile(instance.Handle(), localPath.c_str(), product.c_str(), remoteName.c_str(), L"", progress,
                            context);
}
