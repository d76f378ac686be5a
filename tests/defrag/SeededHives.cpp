/*
 * Writes test entries into the machine's hivelist key and deletes them again when done.
 * SeededHiveList writes each name and file pair as a REG_SZ value and, on destruction, deletes
 * only the values it wrote. SeededHives copies each fixture into its scratch folder, lists it
 * under the volume-1 device path, and hands the pairs to an owned SeededHiveList.
 */
#include "SeededHives.h"
#include "CompactSystemHook.h"
#include <gtest/gtest.h>

SeededHiveList::SeededHiveList(std::vector<std::pair<std::wstring, std::wstring>> values) : m_values(std::move(values))
{
    ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\hivelist", 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, m_key.put(), nullptr);
    // The byte count includes the terminating null.
    for (const auto& [name, data] : m_values)
        ::RegSetValueExW(m_key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                         static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

SeededHiveList::~SeededHiveList()
{
    for (const auto& value : m_values)
        ::RegDeleteValueW(m_key.get(), value.first.c_str());
}

SeededHives::SeededHives(const std::wstring& name,
                         std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> hives)
    : m_keys(name, HKEY_LOCAL_MACHINE), m_dir(name)
{
    std::vector<std::pair<std::wstring, std::wstring>> values;
    for (const auto& [leaf, fixture] : hives) {
        // A hive without a fixture keeps this path on a device that no drive maps.
        std::wstring data = L"\\Device\\NoSuchVolume7\\" + std::wstring(leaf) + L".hiv";
        if (fixture) {
            const std::wstring file = m_dir.Path() + L"\\" + leaf + L".hiv";
            EXPECT_TRUE(CopyHiveFixture(fixture, file));
            // substr(2) drops the drive letter and colon, so C:\x\a.hiv becomes
            // \Device\HarddiskVolume1\x\a.hiv.
            data = L"\\Device\\HarddiskVolume1" + file.substr(2); // "C:" is that device under Wine
        }
        values.emplace_back(L"\\REGISTRY\\MACHINE\\" + m_keys.SubPath() + L"\\" + leaf, data);
    }
    // The list is built only once every value is ready, so the key is written in one pass.
    m_list.emplace(std::move(values));
}
