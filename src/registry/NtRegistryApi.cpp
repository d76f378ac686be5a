/*
 * Looks the native registry entry points up in an already loaded module and keeps them in one
 * process-wide table. BindNtRegistry fills that table once, NtRegistry returns it for every call,
 * and ReplaceNtRegistryEntryPoints swaps it after binding. Also builds counted strings over text
 * views for the native name parameters.
 */
#include "registry/NtRegistryApi.h"
#include "base/LoggingExceptions.h"

namespace {

NtRegistryEntryPoints& Table() noexcept
{
    // The function-local static starts with every entry point null.
    static NtRegistryEntryPoints table;
    return table;
}

template <class Fn>
bool Resolve(HMODULE module, const char* name, Fn& out) noexcept
{
    // The cast goes through void* to reach the typed function pointer.
    out = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    return out != nullptr;
}

} // namespace

NtRegistryEntryPoints LoadNtRegistryEntryPoints(const wchar_t* moduleName)
{
    HMODULE module = ::GetModuleHandleW(moduleName); // borrowed: never freed
    if (!module)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);
    NtRegistryEntryPoints t;
    bool ok = Resolve(module, "NtCreateKey", t.NtCreateKey);
    // Using &= looks up every entry point even after a miss; one throw then reports them all.
    ok &= Resolve(module, "NtOpenKey", t.NtOpenKey);
    ok &= Resolve(module, "NtDeleteKey", t.NtDeleteKey);
    ok &= Resolve(module, "NtEnumerateKey", t.NtEnumerateKey);
    ok &= Resolve(module, "NtQueryKey", t.NtQueryKey);
    ok &= Resolve(module, "NtEnumerateValueKey", t.NtEnumerateValueKey);
    ok &= Resolve(module, "NtSetValueKey", t.NtSetValueKey);
    ok &= Resolve(module, "NtQueryValueKey", t.NtQueryValueKey);
    ok &= Resolve(module, "NtDeleteValueKey", t.NtDeleteValueKey);
    ok &= Resolve(module, "NtFlushKey", t.NtFlushKey);
    ok &= Resolve(module, "NtClose", t.NtClose);
    if (!ok)
        throw CBaseLoggingException(L"failed to get necessary proc addresses");
    return t;
}

void BindNtRegistry()
{
    // A thread-safe one-time fill; a throw leaves it unfilled for a retry.
    static const bool bound = (Table() = LoadNtRegistryEntryPoints(L"ntdll.dll"), true);
    (void)bound;
}

const NtRegistryEntryPoints& NtRegistry()
{
    BindNtRegistry();
    return Table();
}

NtRegistryEntryPoints ReplaceNtRegistryEntryPoints(const NtRegistryEntryPoints& table)
{
    // Binding first keeps a later first call of NtRegistry from overwriting the installed table
    // with the real entry points.
    BindNtRegistry();
    NtRegistryEntryPoints previous = Table();
    Table() = table;
    return previous;
}

NTSTATUS MakeCountedString(std::wstring_view text, UNICODE_STRING& out) noexcept
{
    // 32767 characters are 65534 bytes, which fits the 16-bit length; 32768 characters would wrap
    // to 0.
    if (text.size() > kMaxCountedStringChars) {
        out = UNICODE_STRING{};
        return STATUS_NAME_TOO_LONG;
    }
    // Empty text gets a one-character static buffer, so Buffer is never null.
    static wchar_t empty[1] = {L'\0'};
    USHORT bytes = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    out.Length = bytes;
    out.MaximumLength = bytes;
    out.Buffer = text.empty() ? empty : const_cast<wchar_t*>(text.data());
    return STATUS_SUCCESS;
}
