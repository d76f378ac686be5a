#include "CompactSystemHook.h"
#include "HiveFixtures.h"
#include "base/Text.h"

namespace {

CompactSystemRecorder* g_recorder = nullptr;

// Only the first privilege in the request is read. The call always returns TRUE, and
// ERROR_NOT_ALL_ASSIGNED as the last error marks an enable of UnassignedPrivilege.
BOOL WINAPI RecordAdjust(HANDLE, BOOL, PTOKEN_PRIVILEGES privileges, DWORD, PTOKEN_PRIVILEGES, PDWORD)
{
    wchar_t name[128] = {};
    DWORD length = 128;
    ::LookupPrivilegeNameW(nullptr, &privileges->Privileges[0].Luid, name, &length);
    const bool on = (privileges->Privileges[0].Attributes & SE_PRIVILEGE_ENABLED) != 0;
    g_recorder->Privileges.push_back(std::wstring(name) + (on ? L" on" : L" off"));
    ::SetLastError(on && g_recorder->UnassignedPrivilege == name ? ERROR_NOT_ALL_ASSIGNED : ERROR_SUCCESS);
    return TRUE;
}

LSTATUS WINAPI RecordSave(HKEY key, LPCWSTR file, LPSECURITY_ATTRIBUTES, DWORD)
{
    g_recorder->Saves.push_back(file);
    if (g_recorder->Save)
        return g_recorder->Save(key, file);
    return CopyHiveFixture(L"compact.hiv", file) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

LSTATUS WINAPI RecordReplace(HKEY, LPCWSTR subKey, LPCWSTR newFile, LPCWSTR oldFile)
{
    g_recorder->Replaces.push_back(std::wstring(subKey) + L" | " + newFile + L" | " + oldFile);
    return g_recorder->ReplaceResult ? g_recorder->ReplaceResult(subKey) : ERROR_SUCCESS;
}

BOOL WINAPI RecordRestart(UINT flags, DWORD reason)
{
    g_recorder->Restarts.push_back(Hex32(flags) + L" " + Hex32(reason));
    return TRUE;
}

} // namespace

CompactSystemRecorder::CompactSystemRecorder()
{
    CompactSystemEntryPoints table;
    table.AdjustTokenPrivileges = &RecordAdjust;
    table.RegSaveKeyExW = &RecordSave;
    table.RegReplaceKeyW = &RecordReplace;
    table.ExitWindowsEx = &RecordRestart;
    m_previous = ReplaceCompactSystemEntryPoints(table);
    g_recorder = this;
}

CompactSystemRecorder::~CompactSystemRecorder()
{
    ReplaceCompactSystemEntryPoints(m_previous);
    g_recorder = nullptr;
}

bool CopyHiveFixture(const std::wstring& fixture, const std::wstring& file)
{
    return ::CopyFileW(HiveFixturePath(fixture).c_str(), file.c_str(), FALSE) != FALSE;
}
