/*
 * Keeps one process-wide table of compaction entry points in a function-local static.
 * BindCompactSystem fills it with the real functions once. CompactSystem and
 * ReplaceCompactSystemEntryPoints both bind first, so a table installed by a test is never
 * overwritten by a later first bind.
 */
#include "defrag/CompactSystemApi.h"

namespace {

CompactSystemEntryPoints& Table() noexcept
{
    static CompactSystemEntryPoints table;
    return table;
}

// Stands in for RegSaveKeyExW. The flags argument has no counterpart in RegSaveKeyW and is
// dropped.
LSTATUS WINAPI SaveKeyWithoutFlags(HKEY key, LPCWSTR file, LPSECURITY_ATTRIBUTES security, DWORD)
{
    return ::RegSaveKeyW(key, file, security);
}

CompactSystemEntryPoints RealEntryPoints()
{
    CompactSystemEntryPoints t;
    t.AdjustTokenPrivileges = &::AdjustTokenPrivileges;
    t.RegReplaceKeyW = &::RegReplaceKeyW;
    t.ExitWindowsEx = &::ExitWindowsEx;
    // Systems before XP lack RegSaveKeyExW; advapi32 is always loaded.
    FARPROC saveEx = ::GetProcAddress(::GetModuleHandleW(L"advapi32.dll"), "RegSaveKeyExW");
    t.RegSaveKeyExW = saveEx ? reinterpret_cast<decltype(t.RegSaveKeyExW)>(reinterpret_cast<void*>(saveEx))
                             : &SaveKeyWithoutFlags;
    return t;
}

} // namespace

void BindCompactSystem()
{
    // A static initialiser runs once per process, and C++ makes concurrent first callers wait for
    // it, so the assignment happens a single time.
    static const bool bound = (Table() = RealEntryPoints(), true);
    (void)bound;
}

const CompactSystemEntryPoints& CompactSystem()
{
    BindCompactSystem();
    return Table();
}

CompactSystemEntryPoints ReplaceCompactSystemEntryPoints(const CompactSystemEntryPoints& table)
{
    BindCompactSystem();
    CompactSystemEntryPoints previous = Table();
    Table() = table;
    return previous;
}
