// The floor a full scan is measured against: every key and every value of
// HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER read once with the bare native
// calls, and, in its second form, one GetFileAttributesW for every string
// value that starts like a path.
#include "Floor.h"
#include "registry/NtRegKey.h"
#include <algorithm>
#include <cwctype>
#include <vector>

namespace {

double Now()
{
    LARGE_INTEGER f, t;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(f.QuadPart);
}

// The path a value's text starts with: after an optional quote, a drive
// letter, a colon and a backslash, up to the closing quote or, unquoted, up
// to the first argument (" /", " -") or comma. Variables are expanded first.
bool PathOf(std::wstring_view text, std::wstring& path)
{
    std::wstring expanded;
    if (!text.empty() && text.find(L'%') != std::wstring_view::npos) {
        std::wstring source(text);
        wchar_t buffer[2048];
        DWORD n = ::ExpandEnvironmentStringsW(source.c_str(), buffer, 2048);
        if (n > 0 && n <= 2048) {
            expanded.assign(buffer, n - 1);
            text = expanded;
        }
    }
    const bool quoted = !text.empty() && text[0] == L'"';
    if (quoted)
        text.remove_prefix(1);
    if (text.size() < 3 || !std::iswalpha(text[0]) || text[1] != L':' || text[2] != L'\\')
        return false;
    size_t end = quoted ? text.find(L'"') : std::min({text.find(L" /"), text.find(L" -"), text.find(L',')});
    path.assign(text.substr(0, end));
    return true;
}

class Walker {
public:
    Walker(bool checkFiles, FloorCounts& counts) : m_checkFiles(checkFiles), m_counts(counts), m_buffer(4096) {}

    void Walk(HANDLE key)
    {
        const NtRegistryEntryPoints& api = NtRegistry();
        ++m_counts.keys;
        for (ULONG i = 0;; ++i) {
            ULONG length = 0;
            NTSTATUS status = api.NtEnumerateValueKey(key, i, KeyValueFullInformation, m_buffer.data(),
                                                      static_cast<ULONG>(m_buffer.size()), &length);
            if (IsBufferShortStatus(status)) {
                m_buffer.resize(length + 64);
                --i;
                continue;
            }
            if (status != STATUS_SUCCESS)
                break;
            ++m_counts.values;
            auto* info = reinterpret_cast<KEY_VALUE_FULL_INFORMATION*>(m_buffer.data());
            if (info->Type == REG_SZ || info->Type == REG_EXPAND_SZ)
                StringValue(reinterpret_cast<const wchar_t*>(m_buffer.data() + info->DataOffset),
                            info->DataLength / sizeof(wchar_t));
        }
        std::vector<std::wstring> names;
        alignas(8) BYTE record[600];
        for (ULONG i = 0;; ++i) {
            ULONG length = 0;
            if (api.NtEnumerateKey(key, i, KeyBasicInformation, record, sizeof record, &length) != STATUS_SUCCESS)
                break;
            auto* info = reinterpret_cast<KEY_BASIC_INFORMATION*>(record);
            names.emplace_back(info->Name, info->NameLength / sizeof(wchar_t));
        }
        for (const std::wstring& name : names) {
            CNtRegKey child;
            if (child.Open(key, name, KEY_READ) == STATUS_SUCCESS)
                Walk(child.Handle());
        }
    }

private:
    void StringValue(const wchar_t* data, size_t length)
    {
        ++m_counts.stringValues;
        std::wstring_view text(data, length);
        while (!text.empty() && text.back() == L'\0')
            text.remove_suffix(1);
        std::wstring path;
        if (!PathOf(text, path))
            return;
        ++m_counts.pathLike;
        if (!m_checkFiles)
            return;
        ++m_counts.fileChecks;
        if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            ++m_counts.missing;
    }

    bool m_checkFiles;
    FloorCounts& m_counts;
    std::vector<BYTE> m_buffer;
};

} // namespace

FloorCounts WalkFloor(bool checkFiles)
{
    FloorCounts counts;
    const double start = Now();
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        CNtRegKey key;
        key = root;
        Walker(checkFiles, counts).Walk(key.Handle());
    }
    counts.seconds = Now() - start;
    return counts;
}
