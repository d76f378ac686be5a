#pragma once
// Test seam over the native registry table: installs a table whose entries
// may wrap the real ones (to count calls, refuse an open, hand back a record
// made by hand) and puts the previous table back when it goes.
#include "registry/NtRegistryApi.h"

class ScopedNtRegistryHook {
public:
    explicit ScopedNtRegistryHook(const NtRegistryEntryPoints& table)
        : m_previous(ReplaceNtRegistryEntryPoints(table))
    {
    }
    ~ScopedNtRegistryHook() { ReplaceNtRegistryEntryPoints(m_previous); }
    ScopedNtRegistryHook(const ScopedNtRegistryHook&) = delete;
    ScopedNtRegistryHook& operator=(const ScopedNtRegistryHook&) = delete;

    // The entry points of ntdll itself, for wrappers to call through.
    static const NtRegistryEntryPoints& Real()
    {
        static const NtRegistryEntryPoints real = LoadNtRegistryEntryPoints(L"ntdll.dll");
        return real;
    }

private:
    NtRegistryEntryPoints m_previous;
};
