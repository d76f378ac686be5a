#pragma once
// The entry points of SanquorLight.dll the program calls, in one table:
// Kelvane.exe fills it from its load-time imports, KelvaneCmd binds the
// library by full path for its update command only, tests put a fake or the
// real library in. A call with an empty table fails instead of crashing.
#include "base/Unique.h"
#include "SanquorLight.h"
#include <string>

struct CSuiteBinding {
    decltype(&SQ_createUpdateInstance) createUpdateInstance = nullptr;
    decltype(&SQ_checkForUpdate) checkForUpdate = nullptr;
    decltype(&SQ_getAvailableVersion) getAvailableVersion = nullptr;
    decltype(&SQ_downloadUpdate) downloadUpdate = nullptr;
    decltype(&SQ_releaseUpdateInstance) releaseUpdateInstance = nullptr;
    decltype(&SQ_syncFile) syncFile = nullptr;
    decltype(&SQ_openUrl) openUrl = nullptr;

    // All seven are set.
    bool IsBound() const noexcept;
};

// The table the program's calls go through; empty until bound.
CSuiteBinding& SuiteBinding();

// The library loaded by full path, its entry points looked up.
class CSuiteLibrary {
public:
    // Throws CErrorCodeException (Win32) when it cannot be loaded or lacks an
    // entry point.
    explicit CSuiteLibrary(const std::wstring& path);
    const CSuiteBinding& Binding() const noexcept { return m_binding; }

private:
    UniqueModule m_module;
    CSuiteBinding m_binding;
};

// Puts a binding in place for a scope and restores the previous one.
class CScopedSuiteBinding {
public:
    explicit CScopedSuiteBinding(const CSuiteBinding& binding) : m_previous(SuiteBinding()) { SuiteBinding() = binding; }
    ~CScopedSuiteBinding() { SuiteBinding() = m_previous; }
    CScopedSuiteBinding(const CScopedSuiteBinding&) = delete;
    CScopedSuiteBinding& operator=(const CScopedSuiteBinding&) = delete;

private:
    CSuiteBinding m_previous;
};

// One library instance, released on every path.
class CSuiteInstance {
public:
    // Throws CMessageException when the table is empty or no instance is made.
    explicit CSuiteInstance(const CSuiteBinding& binding = SuiteBinding());
    ~CSuiteInstance();
    CSuiteInstance(const CSuiteInstance&) = delete;
    CSuiteInstance& operator=(const CSuiteInstance&) = delete;

    INT_PTR Handle() const noexcept { return m_handle; }
    const CSuiteBinding& Binding() const noexcept { return m_binding; }

private:
    CSuiteBinding m_binding;
    INT_PTR m_handle = 0;
};

// The library's result code as text for logs and the console.
std::wstring SuiteResultText(DWORD code);
