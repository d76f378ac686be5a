#pragma once
// Entries of the machine's hive list for one test, removed when it ends.
#include "base/Unique.h"
#include "common/Scratch.h"
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Values as given: the hive's registry name and its file.
class SeededHiveList {
public:
    explicit SeededHiveList(std::vector<std::pair<std::wstring, std::wstring>> values);
    ~SeededHiveList();
    SeededHiveList(const SeededHiveList&) = delete;
    SeededHiveList& operator=(const SeededHiveList&) = delete;

private:
    std::vector<std::pair<std::wstring, std::wstring>> m_values;
    UniqueRegKey m_key;
};

// Hive fixtures copied to C: and listed under the device name of C:, their
// keys below a scratch key. A hive without a fixture is listed under a
// device that no drive maps.
class SeededHives {
public:
    SeededHives(const std::wstring& name, std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> hives);

    std::wstring OldHives() const { return m_dir.Path() + L"\\OldHives"; }
    const ScratchKey& Keys() const { return m_keys; }

private:
    ScratchKey m_keys;
    ScratchDir m_dir;
    std::optional<SeededHiveList> m_list;
};
