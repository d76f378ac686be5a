/*
 * Lists startup entries and switches them off and on. LoadItems walks each source in turn under
 * its own catch, so a failing source is logged and the rest still load. Each enabled item gets
 * Task Manager's approval state, each item gets its program details, and then it goes to the
 * loader. Disable writes and verifies the record before taking the entry away. Enable puts the
 * entry back and then deletes the record, undoing the move if that deletion fails. Records lie in
 * HKLM below kStartupStorePath, in one folder for each item kind.
 */
#include "app/StartupManager.h"
#include "app/StartupFileItem.h"
#include "app/StartupRegValueItem.h"
#include "base/Clock.h"
#include "base/FileSystem.h"
#include "base/Unique.h"
#include "base/LoggingExceptions.h"
#include "registry/DirIterator.h"
#include "registry/DirStaticIterator.h"
#include "registry/NtRegValue.h"
#include "scanners/FilePathEvaluator.h"
#include <shlobj.h>

namespace {

constexpr DWORD kSkippedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
// 0x16 is hidden 0x2, system 0x4 and directory 0x10 together.
static_assert(kSkippedAttributes == 0x16);

// Gathers items for the LoadItems overload that returns a vector.
class CCollector : public CStartupManager::ILoader {
public:
    void OnItem(const TRefPtr<CStartupManager::Item>& item) override { items.push_back(item); }
    std::vector<TRefPtr<CStartupManager::Item>> items;
};

std::wstring StorePath(const std::wstring& below)
{
    return std::wstring(kStartupStorePath) + L"\\" + below;
}

// Every subkey name of a record folder; none when the folder is missing.
std::vector<std::wstring> RecordNames(const wchar_t* folder, CNtRegKey& store)
{
    std::vector<std::wstring> names;
    // On success store stays open, so ReadRecord can open each record relative to it.
    NTSTATUS status = OpenStartupKey(HKEY_LOCAL_MACHINE, StorePath(folder), KEY_READ, store);
    if (status == STATUS_OBJECT_NAME_NOT_FOUND)
        return names;
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    std::wstring name;
    for (ULONG index = 0; (status = store.EnumSubKeyName(index, name)) == STATUS_SUCCESS; ++index)
        names.push_back(name);
    // Enumeration must end with STATUS_NO_MORE_ENTRIES; any other status means the list is
    // incomplete and is thrown.
    if (status != STATUS_NO_MORE_ENTRIES)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    return names;
}

CRecordValues ReadRecord(const CNtRegKey& store, const std::wstring& name)
{
    CNtRegKey record;
    // Opened by name relative to the store key that RecordNames left open.
    NTSTATUS status = record.Open(store.Handle(), name, KEY_READ | kStartupView);
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    return CRecordValues(record);
}

} // namespace

std::wstring CStartupManager::Item::RecordPath() const
{
    // Only a disabled entry has a record.
    if (m_enabled)
        return {};
    return L"HKEY_LOCAL_MACHINE\\" + StorePath(GetRecordKey());
}

void CStartupManager::Item::SetDetails(const CFilePathEvaluator& evaluator)
{
    m_details = ReadStartupDetails(m_command, evaluator);
}

int CStartupManager::AllFilesCtrl::Match(std::wstring_view, TRefPtr<IIteratorCtrl>& child)
{
    child.reset();
    return CTRL_PRESENT;
}

bool CStartupManager::AllFilesCtrl::Accepts(DWORD attributes) noexcept
{
    return (attributes & kSkippedAttributes) == 0;
}

CStartupManager::CStartupManager(LogBatchPtr batch)
    : m_batch(batch ? std::move(batch) : CreateLogBatch(nullptr, L"Startup manager"))
{
}

std::vector<TRefPtr<CStartupManager::Item>> CStartupManager::LoadItems()
{
    CCollector collector;
    LoadItems(collector);
    return std::move(collector.items);
}

void CStartupManager::LoadItems(ILoader& loader)
{
    const CFilePathEvaluator evaluator;
    // Logs anything one source throws under what, so the sources after it still load.
    auto guarded = [&](const wchar_t* what, auto load) {
        try {
            load();
        } catch (...) {
            LogCaughtException(m_batch.get(), what);
        }
    };
    for (const RunKeyPlace& place : RunKeyPlaces())
        guarded(L"LoadItems (Run key)", [&] { LoadRunKey(place.source, evaluator, loader); });
    guarded(L"LoadItems (startupreg)", [&] { LoadRegRecords(evaluator, loader); });
    guarded(L"LoadItems (startup folder)", [&] { LoadFolder(StartupSource::UserFolder, evaluator, loader); });
    guarded(L"LoadItems (common startup folder)", [&] { LoadFolder(StartupSource::CommonFolder, evaluator, loader); });
    guarded(L"LoadItems (startupfolder)", [&] { LoadFileRecords(evaluator, loader); });
}

void CStartupManager::LoadRunKey(StartupSource source, const CFilePathEvaluator& evaluator, ILoader& loader)
{
    // Dereferenced unchecked: source must be one listed by RunKeyPlaces.
    const RunKeyPlace& place = *FindRunKeyPlace(source);
    CNtRegKey key;
    NTSTATUS status = OpenStartupKey(place.root, place.path, KEY_READ, key);
    // A missing Run key simply has no entries.
    if (status == STATUS_OBJECT_NAME_NOT_FOUND)
        return;
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    CNtRegValue value;
    for (ULONG index = 0; (status = key.EnumValue(index, value)) == STATUS_SUCCESS; ++index) {
        // Only string-typed values are treated as commands.
        if (!IsStringType(value.GetType()))
            continue;
        // A catch for each value, so one bad value does not end the enumeration.
        try {
            const BYTE* data = value.GetData();
            auto item = MakeRef<RegValueItem>(place, std::wstring(value.GetName()), value.GetType(),
                                              std::vector<BYTE>(data, data + value.GetDataSize()));
            item->m_approved = ReadStartupApproved(source, item->GetName());
            item->SetDetails(evaluator);
            loader.OnItem(item);
        } catch (...) {
            LogCaughtException(m_batch.get(), L"LoadItems (Run value)");
        }
    }
    if (status != STATUS_NO_MORE_ENTRIES)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
}

void CStartupManager::LoadRegRecords(const CFilePathEvaluator& evaluator, ILoader& loader)
{
    CNtRegKey store;
    for (const std::wstring& name : RecordNames(kRegRecordFolder, store)) {
        try {
            auto item = MakeRef<RegValueItem>(name, ReadRecord(store, name));
            item->SetDetails(evaluator);
            loader.OnItem(item);
        } catch (...) {
            LogCaughtException(m_batch.get(), L"LoadItems (startupreg record)");
        }
    }
}

void CStartupManager::LoadFolder(StartupSource source, const CFilePathEvaluator& evaluator, ILoader& loader)
{
    // Only CommonFolder maps to the all-users folder; every other source reads the user's folder.
    const int csidl = source == StartupSource::CommonFolder ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP;
    wchar_t path[MAX_PATH] = {};
    HRESULT hr = ::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    if (FAILED(hr))
        throw CErrorCodeException(static_cast<DWORD>(hr), ERRKIND_HRESULT);
    std::wstring folder = path;
    RemoveTrailingBackslash(folder);
    auto parent = std::make_unique<CDirStaticIterator>(folder, m_batch);
    CDirIterator files(parent.release(), true, m_batch, MakeRef<AllFilesCtrl>());
    for (int step; (step = files.Advance()) != kStepDone;) {
        // Steps other than items are skipped, as are hidden and system files and folders.
        if (step != kStepItem || !AllFilesCtrl::Accepts(files.GetFindData().dwFileAttributes))
            continue;
        try {
            auto item = MakeRef<FileItem>(source, folder, std::wstring(files.GetFindData().cFileName));
            item->m_approved = ReadStartupApproved(source, item->GetName());
            item->SetDetails(evaluator);
            loader.OnItem(item);
        } catch (...) {
            LogCaughtException(m_batch.get(), L"LoadItems (startup file)");
        }
    }
}

void CStartupManager::LoadFileRecords(const CFilePathEvaluator& evaluator, ILoader& loader)
{
    CNtRegKey store;
    for (const std::wstring& name : RecordNames(kFileRecordFolder, store)) {
        try {
            auto item = MakeRef<FileItem>(name, ReadRecord(store, name));
            item->SetDetails(evaluator);
            loader.OnItem(item);
        } catch (...) {
            LogCaughtException(m_batch.get(), L"LoadItems (startupfolder record)");
        }
    }
}

void CStartupManager::SetEnabled(Item& item, bool enabled)
{
    if (enabled)
        Enable(item);
    else
        Disable(item);
}

// The record is written whole and read back before the entry is taken away;
// when anything fails the record goes again, and the entry stays.
void CStartupManager::Disable(Item& item)
{
    // An entry that is already disabled, or switched off in Task Manager, is left as it is.
    if (!item.m_enabled || item.m_approved.disabled)
        return;
    item.Refresh();
    // Captures the record name and time before MakeUniqueName and LocalNow replace them; they are
    // restored unless the whole disable succeeds.
    ScopeExit keepName([&item, name = item.m_recordName, time = item.m_disabledAt] {
        item.m_recordName = name;
        item.m_disabledAt = time;
    });
    item.MakeUniqueName();
    item.m_disabledAt = LocalNow();
    CNtRegKey record;
    CreateStartupKey(HKEY_LOCAL_MACHINE, StorePath(item.GetRecordKey()), record);
    // From here on, any throw deletes the key that was just created.
    ScopeExit removeRecord([&record] { record.DeleteKey(); });
    item.WriteRecord(record);
    // Compares the stored values with what RecordValues says should be there.
    if (!RecordReadsBack(record, item.RecordValues()))
        throw CMessageException(L"the record " + item.GetRecordKey() + L" did not read back as written");
    // The first step that touches the entry; if it throws, both guards restore the record and the
    // item.
    item.Disable();
    removeRecord.Dismiss();
    keepName.Dismiss();
    item.m_enabled = false;
}

// The record goes only once the entry is back; when it cannot go, the entry
// is taken away again.
void CStartupManager::Enable(Item& item)
{
    if (item.m_enabled) {
        // An enabled entry that Task Manager switched off cannot be switched on from here.
        if (item.m_approved.disabled)
            throw CMessageException(L"\"" + item.GetName() +
                                    L"\" is switched off in Task Manager (Startup tab); switch it on there");
        return;
    }
    if (!item.m_refusal.empty())
        throw CMessageException(L"\"" + item.GetName() + L"\" cannot be enabled here: " + item.m_refusal);
    CNtRegKey record;
    // Full access is needed because the key is deleted after the entry is back.
    NTSTATUS status = OpenStartupKey(HKEY_LOCAL_MACHINE, StorePath(item.GetRecordKey()), KEY_ALL_ACCESS, record);
    if (status == STATUS_OBJECT_NAME_NOT_FOUND)
        throw CMessageException(L"the record of \"" + item.GetName() + L"\" is gone");
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    // Moved first, so when it fails the record remains and the entry stays disabled.
    item.Enable();
    status = record.DeleteKey();
    if (status != STATUS_SUCCESS) {
        // The entry is taken away again so that the entry and its record stay consistent before
        // the error is thrown.
        item.UndoEnable();
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    }
    item.m_enabled = true;
    item.m_recordName.clear();
    item.m_disabledAt = SYSTEMTIME{};
    // Back in its place, the entry's Task Manager state is read afresh.
    item.m_approved = ReadStartupApproved(item.m_source, item.GetName());
}
