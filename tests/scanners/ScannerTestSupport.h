#pragma once
// Helpers of the scanner tests: entries planted in the fixed places the
// scanners walk (removed again afterwards), and scanners built as the scan
// builds them.
#include "base/Unique.h"
#include "common/ScannerHarness.h"
#include "logs/DebuggingLog.h"
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A key at a fixed place (root + path), deleted with its subtree when made
// and when the object goes. The key's parent is created when missing and
// left in place (it belongs to the system).
class PlantedKey {
public:
    PlantedKey(HKEY root, std::wstring path);
    ~PlantedKey();
    PlantedKey(const PlantedKey&) = delete;
    PlantedKey& operator=(const PlantedKey&) = delete;

    // "HKEY_LOCAL_MACHINE\<path>" (or the other root's full name).
    std::wstring FullPath(const std::wstring& relPath = {}) const;
    void SetString(const std::wstring& relPath, const std::wstring& name, const std::wstring& value,
                   DWORD type = REG_SZ) const;
    void SetMulti(const std::wstring& relPath, const std::wstring& name, std::initializer_list<std::wstring> strings) const;
    void SetDword(const std::wstring& relPath, const std::wstring& name, DWORD value) const;
    void CreateSubKey(const std::wstring& relPath) const;

private:
    HKEY m_root;
    std::wstring m_path;
};

// Values planted into an existing fixed key (one that holds the system's own
// values too): each is deleted when the object goes.
class PlantedValues {
public:
    PlantedValues(HKEY root, std::wstring path);
    ~PlantedValues();
    PlantedValues(const PlantedValues&) = delete;
    PlantedValues& operator=(const PlantedValues&) = delete;

    std::wstring FullPath() const;
    void Set(const std::wstring& name, DWORD type, const void* data, DWORD size);
    void SetString(const std::wstring& name, const std::wstring& value, DWORD type = REG_SZ);
    void SetMulti(const std::wstring& name, std::initializer_list<std::wstring> strings);

private:
    HKEY m_root;
    std::wstring m_path;
    bool m_createdKey = false;
    std::vector<std::wstring> m_names;
};

// One value of a system key changed for a test and put back afterwards.
class ValueOverride {
public:
    ValueOverride(HKEY root, std::wstring path, std::wstring name);
    ~ValueOverride();
    ValueOverride(const ValueOverride&) = delete;
    ValueOverride& operator=(const ValueOverride&) = delete;
    void Set(DWORD type, const std::wstring& text);
    void Remove();

private:
    HKEY m_root;
    std::wstring m_path;
    std::wstring m_name;
    bool m_existed = false;
    DWORD m_type = 0;
    std::vector<BYTE> m_data;
};

// A scanner of type T made as the scan's table makes it, with the built-in
// whitelist.
template <class T>
std::unique_ptr<T> MakeTestScanner()
{
    static std::unique_ptr<CWhiteListSifter> whitelist = MakeWhitelist(true);
    return std::make_unique<T>(CreateLogBatch(nullptr, L"scanner test"), *whitelist);
}

// The ways a live entry may spell an existing file ("C:\..."): quoted or
// not, with arguments, through a variable, with forward slashes, in another
// case. None may ever be reported.
std::vector<std::wstring> LiveSpellings(const std::wstring& existingFile);

// "HKEY_USERS\<the user's SID>"
std::wstring UserHivePath();
// The problems of a scanner whose key path starts with prefix (any case).
std::vector<ReportedProblem> ProblemsStartingWith(IScanner& scanner, const std::wstring& prefix);
// Of those, the ones whose key path or value name holds text (any case),
// sorted by key path and value name: a test's own planted entries in a key
// that holds the system's entries too.
std::vector<ReportedProblem> PlantedProblems(IScanner& scanner, const std::wstring& prefix,
                                             const std::wstring& text = L"KvTest");
// Prints every problem of a scanner to stdout (the fresh-prefix survey).
void PrintProblems(IScanner& scanner, const char* title);
