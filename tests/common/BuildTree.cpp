/*
 * Maps a host path to one Windows can open. Under Wine, kernel32 exports wine_get_dos_file_name,
 * whose heap-allocated result is copied and then freed; otherwise the UTF-8 path is widened.
 */
#include "common/BuildTree.h"
#include "base/Text.h"
#include "base/Windows.h"

std::wstring BuildTreePath(const char* hostPath)
{
    using ToDosName = WCHAR*(CDECL*)(LPCSTR);
    auto toDos = reinterpret_cast<ToDosName>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name"));
    if (toDos != nullptr) {
        if (WCHAR* dosName = toDos(hostPath)) {
            std::wstring path = dosName;
            ::HeapFree(::GetProcessHeap(), 0, dosName);
            return path;
        }
    }
    return FromUtf8(hostPath);
}
