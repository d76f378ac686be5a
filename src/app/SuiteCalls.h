#pragma once
// What every worker that calls the suite library shares: its thread joins
// the multithreaded apartment for the run, and one sync call with an
// instance that is released on every path.
#include "app/SuiteBinding.h"
#include "base/Windows.h"
#include <string>

// The calling thread in the multithreaded apartment for this object's life.
class CMultithreadedApartment {
public:
    CMultithreadedApartment();
    ~CMultithreadedApartment();
    CMultithreadedApartment(const CMultithreadedApartment&) = delete;
    CMultithreadedApartment& operator=(const CMultithreadedApartment&) = delete;

private:
    HRESULT m_hr;
};

// SQ_syncFile with a fresh instance: the suite result code. Throws
// CMessageException when the library is not bound.
DWORD SyncSuiteFile(const CSuiteBinding& binding, const std::wstring& localPath, const std::wstring& product,
                    const std::wstring& remoteName, SQ_PROGRESS_CALLBACK progress = nullptr, void* context = nullptr);
