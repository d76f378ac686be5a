// Cost of a repair's backup and of restoring it: a tree of keys and values
// is deleted through a backup set (export, then delete) and restored by
// RestoreBackup with a registry editor that imports nothing, so that the
// program's own reader applies the file and the registry is checked before
// and after. Native registry calls are counted besides the time (under Wine
// every call is one request to the wineserver).
//   bench_backup [keys=2000] [values per key=10]
#include "backup/BackupSet.h"
#include "backup/RegFileApply.h"
#include "backup/RegFileReader.h"
#include "backup/Restore.h"
#include "base/Unique.h"
#include "common/RegistryRequestCounter.h"
#include <shlobj.h>
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

const wchar_t kTreePath[] = L"Software\\KelvaneBench\\Backup";
const wchar_t kFolder[] = L"C:\\KelvaneBench\\Backup";

double Seconds(const LARGE_INTEGER& a, const LARGE_INTEGER& b)
{
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

size_t BuildTree(int keys, int valuesPerKey)
{
    size_t bytes = 0;
    // Keys are spread over 20 groups by k % 20, or one group when there are fewer than 20 keys.
    // For example, key 45 goes to Group 05\Key 00045.
    const int groups = keys < 20 ? 1 : 20;
    for (int k = 0; k < keys; ++k) {
        wchar_t path[128];
        std::swprintf(path, 128, L"%ls\\Group %02d\\Key %05d", kTreePath, k % groups, k);
        UniqueRegKey key;
        ::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
        for (int v = 0; v < valuesPerKey; ++v) {
            wchar_t name[32], text[64];
            std::swprintf(name, 32, L"Value %d", v);
            std::swprintf(text, 64, L"C:\\Program Files\\Vendor %d\\program %d.exe", k, v);
            BYTE binary[64];
            for (int i = 0; i < 64; ++i)
                binary[i] = static_cast<BYTE>(i * v + k);
            DWORD number = static_cast<DWORD>(k * v);
            // Value types cycle by v % 3: a string, a DWORD, then 64 bytes of binary. Bytes adds
            // up only the data sizes, counting strings as UTF-16 bytes including the terminator.
            switch (v % 3) {
            case 0:
                bytes += (std::wcslen(text) + 1) * 2;
                ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 static_cast<DWORD>((std::wcslen(text) + 1) * 2));
                break;
            case 1:
                bytes += 4;
                ::RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
                break;
            default:
                bytes += 64;
                ::RegSetValueExW(key.get(), name, 0, REG_BINARY, binary, 64);
            }
        }
    }
    return bytes;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // At least one key and zero or more values per key, whatever the arguments say.
    const int keys = argc > 1 ? std::max(1, _wtoi(argv[1])) : 2000;
    const int valuesPerKey = argc > 2 ? std::max(0, _wtoi(argv[2])) : 10;

    ::RegDeleteTreeW(HKEY_CURRENT_USER, kTreePath);
    size_t bytes = BuildTree(keys, valuesPerKey);
    ::SHCreateDirectoryExW(nullptr, kFolder, nullptr);
    std::printf("tree: %d keys in 20 groups, %d values each, %zu data bytes\n", keys, valuesPerKey, bytes);

    // Made in place after the build, so only the steps from the backup onward are counted. Being
    // optional, it can be ended before cleanup.
    std::optional<CRegistryRequestCounter> counter(std::in_place);
    LARGE_INTEGER a, b;
    std::wstring name, file;
    ::QueryPerformanceCounter(&a);
    {
        BackupSet set(kFolder);
        set.BeginBackup();
        ResultPair r = set.DeleteSection(std::wstring(L"HKEY_CURRENT_USER\\") + kTreePath, nullptr);
        if (r.code != 0)
            std::printf("DeleteSection failed: 0x%08lX\n", r.code);
        name = set.Name();
        file = set.RegFilePath();
    }
    ::QueryPerformanceCounter(&b);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    ::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &info);
    std::printf("backup and delete: %.3f s, %lu registry calls, file %lu bytes\n", Seconds(a, b), counter->Requests(),
                info.nFileSizeLow);

    ::QueryPerformanceCounter(&a);
    std::vector<RegFileRecord> records = CRegFileReader::ReadFile(file);
    ::QueryPerformanceCounter(&b);
    std::printf("reading the file: %.3f s, %zu records\n", Seconds(a, b), records.size());

    // Because the editor reports success without importing, RestoreBackup's own reader has to
    // apply the file.
    SetRegistryEditorRunner([](const std::wstring&) { return true; }); // imports nothing
    // Resets the count so that the restore's calls are counted apart from the backup's.
    counter->Reset();
    ::QueryPerformanceCounter(&a);
    RestoreOutcome outcome = RestoreBackup(kFolder, name);
    ::QueryPerformanceCounter(&b);
    std::printf("restore (read, check, apply, check): %.3f s, %lu registry calls, %s\n", Seconds(a, b),
                counter->Requests(), outcome.Complete() ? "complete" : "INCOMPLETE");

    // The check alone, as after an editor that imported everything.
    counter->Reset();
    ::QueryPerformanceCounter(&a);
    // Run on the registry just restored, so this times only the check. Entries it finds unrestored
    // are reported as missing.
    size_t missing = FindUnrestoredEntries(records).size();
    ::QueryPerformanceCounter(&b);
    std::printf("check of a restored registry: %.3f s, %lu registry calls, %zu missing\n", Seconds(a, b),
                counter->Requests(), missing);

    // Ending the counter here puts the previous registry table back before cleanup.
    counter.reset();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KelvaneBench");
    ::RemoveDirectoryW(kFolder);
    ::RemoveDirectoryW(L"C:\\KelvaneBench");
    // Exits with code 1 when the restore is incomplete.
    return outcome.Complete() ? 0 : 1;
}
