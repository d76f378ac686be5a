#pragma once
// Counts the native registry requests a benchmark makes: while it lives, every
// entry point of the registry table counts the call and passes it on to the
// table that was there before.
#include "registry/NtRegistryApi.h"
#include <atomic>
#include <type_traits>

class CRegistryRequestCounter {
public:
    CRegistryRequestCounter() : m_previous(NtRegistry())
    {
        s_inner = m_previous;
        s_requests = 0;
        NtRegistryEntryPoints table = m_previous;
        Count<&NtRegistryEntryPoints::NtCreateKey>(table);
        Count<&NtRegistryEntryPoints::NtOpenKey>(table);
        Count<&NtRegistryEntryPoints::NtDeleteKey>(table);
        Count<&NtRegistryEntryPoints::NtEnumerateKey>(table);
        Count<&NtRegistryEntryPoints::NtQueryKey>(table);
        Count<&NtRegistryEntryPoints::NtEnumerateValueKey>(table);
        Count<&NtRegistryEntryPoints::NtSetValueKey>(table);
        Count<&NtRegistryEntryPoints::NtQueryValueKey>(table);
        Count<&NtRegistryEntryPoints::NtDeleteValueKey>(table);
        Count<&NtRegistryEntryPoints::NtFlushKey>(table);
        Count<&NtRegistryEntryPoints::NtClose>(table);
        ReplaceNtRegistryEntryPoints(table);
    }
    ~CRegistryRequestCounter() { ReplaceNtRegistryEntryPoints(m_previous); }
    CRegistryRequestCounter(const CRegistryRequestCounter&) = delete;
    CRegistryRequestCounter& operator=(const CRegistryRequestCounter&) = delete;

    // Requests made since the counter was made or last reset.
    static unsigned long Requests() noexcept { return s_requests.load(); }
    static void Reset() noexcept { s_requests = 0; }

private:
    template <class F>
    struct Counted;
    template <class R, class... A>
    struct Counted<R(NTAPI*)(A...)> {
        template <R(NTAPI* NtRegistryEntryPoints::*Member)(A...)>
        static R NTAPI Call(A... args)
        {
            ++s_requests;
            return (s_inner.*Member)(args...);
        }
    };
    template <auto Member>
    static void Count(NtRegistryEntryPoints& table)
    {
        table.*Member = &Counted<std::remove_reference_t<decltype(table.*Member)>>::template Call<Member>;
    }

    // Entry points cannot carry state: one counter at a time.
    static inline std::atomic<unsigned long> s_requests{0};
    static inline NtRegistryEntryPoints s_inner;
    NtRegistryEntryPoints m_previous;
};
