/*
 * Records what a cleanup removes so that it can be restored. Registry keys and values are written
 * to a .reg file in per-operation transactions before they are deleted, and each file move is
 * first appended to a UTF-8 move list. BeginBackup names the set after the local time and creates
 * the move folder, the move list and the .reg file; the export, delete and move methods then use
 * them. EndBackup, also run by the destructor, passes the queued value names to the .reg file,
 * closes everything, and deletes the folder and list when no file was logged. m_state counts
 * logged moves, or holds kNotBegun or kNoMoveList when setup failed.
 */
#include "backup/BackupSet.h"
#include "backup/KeyDeletion.h"
#include "backup/KeyPaths.h"
#include "config/DataFolders.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "base/LoggingExceptions.h"
#include "registry/NtRegValue.h"
#include "registry/RegKeyIterator.h"
#include "registry/SimplePatternItCtrl.h"
#include "registry/SingleKeyIterator.h"
#include <shlobj.h>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr ResultPair kSucceeded{0, ERRKIND_NONE};

// Key path -> value names, in the order they were queued.
std::map<std::wstring, std::vector<std::wstring>>& FailedListRemovals()
{
    // Shared by every BackupSet in the process; EndBackup hands the names to the .reg file key by
    // key, in the map's sorted path order.
    static std::map<std::wstring, std::vector<std::wstring>> queue;
    return queue;
}

std::wstring_view WithoutTrailingBackslashes(std::wstring_view path)
{
    while (!path.empty() && path.back() == L'\\')
        path.remove_suffix(1);
    return path;
}

// The exact name of an enumerated value (the record's counted name, trailing
// NULs included, so that an odd name is refused rather than mistaken).
std::wstring_view RawValueName(const CNtRegValue& value)
{
    const auto& buffer = value.Buffer();
    ULONG bytes = 0;
    // NameLength is a byte count, copied out from its offset in the KEY_VALUE_FULL_INFORMATION
    // record.
    std::memcpy(&bytes, buffer.data() + offsetof(KEY_VALUE_FULL_INFORMATION, NameLength), sizeof bytes);
    // The byte count is capped by what the buffer holds past the fixed part, then divided into
    // characters: a NameLength of 10 gives 5.
    size_t chars = std::min<size_t>(bytes, buffer.size() - kValueFullFixedSize) / sizeof(wchar_t);
    return {reinterpret_cast<const wchar_t*>(buffer.data() + kValueFullFixedSize), chars};
}

// One key's header and every value, in enumeration order.
void ExportKeyValues(IRegFile& file, const CNtRegKey& key, const std::wstring& path, CLogBatch* batch)
{
    LogBatchPtr keyBatch = CreateLogBatch(batch, path);
    file.SetKey(path);
    CNtRegValue value;
    // Index-based enumeration runs until STATUS_NO_MORE_ENTRIES; any other status throws, and
    // ExportKey turns that into its result.
    for (ULONG index = 0;; ++index) {
        NTSTATUS status = key.EnumValue(index, value);
        if (status == STATUS_NO_MORE_ENTRIES)
            return;
        if (status != STATUS_SUCCESS)
            throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
        file.ExportValue(key, RawValueName(value));
    }
}

bool WriteAll(HANDLE file, const std::string& bytes, DWORD& error)
{
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        error = ::GetLastError();
        return false;
    }
    // A call that succeeds but writes fewer bytes than asked is still a failure, reported as
    // ERROR_HANDLE_DISK_FULL.
    error = written == bytes.size() ? ERROR_SUCCESS : ERROR_HANDLE_DISK_FULL;
    return error == ERROR_SUCCESS;
}

// The export walk: every key at any depth below the start ("*+"), opened
// with full access, parents before their subkeys. Unlike a scan's walk, a key
// that cannot be opened or listed is not skipped: it fails the export, since
// deleting what was not written down would lose it.
class CExportKeyIterator : public CRegKeyIterator {
public:
    // failure is held by reference and passed on to every child link, so a failure anywhere in the
    // tree lands in the one ResultPair that ExportTree checks.
    CExportKeyIterator(IKeyIterator* parent, LogBatchPtr batch, ResultPair& failure)
        : CRegKeyIterator(parent, false, std::move(batch), EveryKeyBelow(), KEY_ALL_ACCESS), m_failure(failure)
    {
    }

    int Step() override
    {
        int result = CRegKeyIterator::Step();
        if (result == kStepAgain)
            Note(m_lastResult); // this link's own open failed (a child's failure is noted by the child)
        return result;
    }

protected:
    CExportKeyIterator(CExportKeyIterator& creator, TRefPtr<IIteratorCtrl> controller)
        : CRegKeyIterator(creator, std::move(controller)), m_failure(creator.m_failure)
    {
    }

    int EnumNext() override
    {
        int result = CRegKeyIterator::EnumNext();
        // Any end of enumeration other than an item goes to Note, which lets the ordinary end of a
        // list pass.
        if (result != kStepItem)
            Note(m_lastResult);
        return result;
    }

    std::unique_ptr<CRegKeyIterator> CreateChild(TRefPtr<IIteratorCtrl> controller) override
    {
        return std::unique_ptr<CRegKeyIterator>(new CExportKeyIterator(*this, std::move(controller)));
    }

private:
    static TRefPtr<IIteratorCtrl> EveryKeyBelow()
    {
        auto controller = MakeRef<CSimplePatternItCtrl>();
        controller->AddLevel(L"*+");
        return controller;
    }

    // The end of a list and a key gone since it was listed are no failures.
    void Note(const ResultPair& result)
    {
        bool failed = result.kind == ERRKIND_NTSTATUS && result.code != STATUS_SUCCESS &&
                      result.code != static_cast<DWORD>(STATUS_NO_MORE_ENTRIES) &&
                      result.code != static_cast<DWORD>(STATUS_OBJECT_NAME_NOT_FOUND);
        // Only the first failure is kept, so the result names the earliest key that could not be
        // read.
        if (failed && m_failure.code == 0)
            m_failure = result;
    }

    ResultPair& m_failure;
};

// The key itself, then every subkey at any depth; the first key or list that
// cannot be read is the export's failure.
ResultPair ExportTree(IRegFile& file, const CNtRegKey& key, const std::wstring& path, CLogBatch* batch)
{
    // The start key's own values are written before the walk, since the walk yields only keys
    // below it.
    ExportKeyValues(file, key, path, batch);
    ResultPair failure{0, ERRKIND_NONE};
    CSingleKeyIterator start(key, path, LogBatchPtr(batch));
    CExportKeyIterator walk(&start, LogBatchPtr(batch), failure);
    for (;;) {
        int result = walk.Advance();
        // The failure is checked before an item is used, so the walk stops at the first unreadable
        // key and writes nothing more into the transaction.
        if (failure.code != 0 || result == kStepDone)
            return failure;
        if (result == kStepItem)
            ExportKeyValues(file, walk.GetCurrent(), walk.CurrentPath(), batch);
    }
}

} // namespace

std::wstring BackupNameForTime(const SYSTEMTIME& time)
{
    // The year is printed as its last two digits, zero-padded: a year % 100 of 7 gives 07.
    return FormatTime(time, L"Backup_%B_%d_") + FormatText(L"%02u", unsigned(time.wYear % 100)) +
           FormatTime(time, L"_%H_%M_%S");
}

void QueueFailedListRemoval(const std::wstring& keyPath, const std::wstring& valueName)
{
    // Repeated calls append, so a name queued twice is listed twice.
    FailedListRemovals()[keyPath].push_back(valueName);
}

BackupSet::BackupSet() : BackupSet(DefaultBackupFolder()) {}

BackupSet::BackupSet(std::wstring folder, RegFileFactory factory)
    : m_folder(std::move(folder)), m_factory(std::move(factory))
{
    // An empty factory is replaced, so m_factory can always be called in BeginBackup.
    if (!m_factory)
        m_factory = [](const std::wstring& fileName) { return CreateRegFile(fileName, true); };
}

BackupSet::~BackupSet()
{
    // A set that was begun but never ended explicitly still gets its queue applied and its unused
    // folder removed here.
    EndBackup();
}

std::wstring BackupSet::RegFilePath() const
{
    // All three paths are built from m_name, so they only name this set's files after BeginBackup
    // has set it.
    return m_folder + L"\\" + m_name + L".reg";
}

std::wstring BackupSet::MoveListPath() const
{
    return m_folder + L"\\" + m_name + L".bak";
}

std::wstring BackupSet::MoveFolder() const
{
    return m_folder + L"\\" + m_name;
}

bool BackupSet::BeginBackup()
{
    // The name has one-second resolution, so a second backup started within the same second finds
    // its folder already there and fails.
    m_name = BackupNameForTime(LocalNow());
    ::SHCreateDirectoryExW(nullptr, m_folder.c_str(), nullptr);
    // The parent folder is created with all missing levels, and that result is ignored. The move
    // folder itself must be new: if it cannot be created, the set stays kNotBegun and EndBackup
    // does nothing.
    if (!::CreateDirectoryW(MoveFolder().c_str(), nullptr)) {
        m_state = kNotBegun;
        return false;
    }
    // m_ended is cleared only once the folder exists, so the set can be begun again after an
    // EndBackup.
    m_ended = false;
    m_moveList.reset(::CreateFileW(MoveListPath().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD error = ERROR_SUCCESS;
    // The move list starts with the UTF-8 byte order mark, ahead of the UTF-8 lines that
    // MoveFileToBackup appends.
    if (!m_moveList || !WriteAll(m_moveList.get(), "\xEF\xBB\xBF", error)) {
        CloseMoveList();
        // With kNoMoveList, EndBackup still removes the new folder; no .reg file is made, so
        // ExportKey fails and the delete methods delete without a record.
        m_state = kNoMoveList;
        return false;
    }
    m_state = 0;
    m_regFile = m_factory(RegFilePath());
    return true;
}

ResultPair BackupSet::ExportKey(std::wstring_view keyPath, CLogBatch* parent)
{
    // Without a .reg file there is nowhere to write, so the export fails with kEFail.
    if (!m_regFile)
        return {kEFail, ERRKIND_NONE};
    // Each export runs in its own transaction; a tree that fails part way is not committed.
    TRefPtr<IRegFileTrans> transaction = m_regFile->BeginTransaction();
    TRefPtr<IRegFile> file = TransactionFile(transaction.get());
    LogBatchPtr batch = CreateLogBatch(parent, L"Exporting Reg Key");
    std::wstring path = CanonicalKeyPath(keyPath);
    LogInfo(batch.get(), FormatText(L"Exporting registry path: %ls", path.c_str()));
    try {
        CNtRegKey key;
        // A key that does not exist is not an error: nothing is walked, the empty transaction
        // commits and the export reports success.
        NTSTATUS status = OpenKeyExact(path, KEY_ALL_ACCESS, key);
        if (status != STATUS_SUCCESS && status != STATUS_OBJECT_NAME_NOT_FOUND)
            throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
        if (status == STATUS_SUCCESS) {
            // Subkeys come with their stored names from the walk; the key
            // itself and the keys above it are spelled here.
            ResultPair walked = ExportTree(*file, key, StoredKeyPath(path), batch.get());
            if (walked.code != 0) {
                LogFailure(batch.get(), L"export failed");
                return walked; // the transaction goes uncommitted
            }
        }
        transaction->Commit();
        LogInfo(batch.get(), L"export successful");
        return kSucceeded;
    } catch (const CErrorCodeException& e) {
        LogFailure(batch.get(), L"export failed");
        // Error-code exceptions, from opening or listing keys, become the result; anything else is
        // logged and rethrown.
        return {e.Code(), e.Kind()};
    } catch (...) {
        LogFailure(batch.get(), L"export failed (unknown)");
        throw;
    }
}

ResultPair BackupSet::DeleteSection(std::wstring_view keyPath, CLogBatch* parent)
{
    std::wstring path(WithoutTrailingBackslashes(keyPath));
    LogBatchPtr batch = CreateLogBatch(parent, L"Delete Key (recursive)");
    try {
        SplitKeyPath split = SplitPath(path);
        // A path naming a whole root (or none) is never a key to delete.
        if (!split.root || split.relative.empty())
            throw CErrorCodeException(static_cast<DWORD>(STATUS_OBJECT_NAME_INVALID), ERRKIND_NTSTATUS,
                                      L"not a key below a registry root");
        CNtRegKey key;
        // Unlike in ExportKey, a missing key is a failure here, returned as its NTSTATUS.
        NTSTATUS status = OpenKeyExact(path, KEY_ALL_ACCESS, key);
        if (status != STATUS_SUCCESS)
            throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
        // With no .reg file, the key is deleted without a record.
        if (m_regFile) {
            LogInfo(batch.get(), FormatText(L"backing up empty key: %ls", path.c_str()));
            // The whole tree is exported before anything is deleted, and a failed export returns
            // before the deletion.
            ResultPair exported = ExportKey(path, batch.get());
            if (IsErrorResult(exported))
                return exported;
        }
        // The text after the last backslash is the key's own name; with no backslash, rfind gives
        // npos and npos+1 wraps to 0, so a relative path of Software passes Software.
        DeleteKeyRecursive(key, split.relative.substr(split.relative.rfind(L'\\') + 1), batch.get());
        LogInfo(batch.get(), L"successfully deleted");
        return kSucceeded;
    } catch (const CErrorCodeException& e) {
        LogExceptionToBatch(batch.get(), e, L"DeleteSection failed");
        return {e.Code(), e.Kind()};
    } catch (const CBaseLoggingException& e) {
        LogExceptionToBatch(batch.get(), e, L"DeleteSection failed");
        return {kEFail, ERRKIND_NONE};
    } catch (const CException&) {
        LogFailure(batch.get(), L"DeleteSection failed (unknown error)");
        return {kEFail, ERRKIND_NONE};
    }
}

ResultPair BackupSet::DeleteRegistryValue(std::wstring_view keyPath, std::wstring_view valueName,
                                          CLogBatch* parent)
{
    try {
        TRefPtr<IRegFileTrans> transaction;
        TRefPtr<IRegFile> file;
        // Without a .reg file, the value is deleted without a record.
        if (m_regFile) {
            transaction = m_regFile->BeginTransaction();
            file = TransactionFile(transaction.get());
        }
        CNtRegKey key;
        NTSTATUS status = OpenKeyExact(keyPath, KEY_ALL_ACCESS, key);
        if (status != STATUS_SUCCESS)
            throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
        if (file) {
            std::wstring storedName;
            // The record uses the name as StoredValueName returns it; a failure there throws
            // before anything is deleted.
            status = StoredValueName(key, valueName, storedName);
            if (status != STATUS_SUCCESS)
                throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
            file->SetKey(StoredKeyPath(keyPath));
            file->ExportValue(key, storedName);
            // The record reaches the file before the value goes: a write that
            // fails afterwards could no longer be undone.
            transaction->Commit();
        }
        status = key.DeleteValue(valueName);
        // The deletion's NTSTATUS is returned as it is, whether it succeeded or not.
        return {static_cast<DWORD>(status), ERRKIND_NTSTATUS};
    } catch (const CErrorCodeException& e) {
        LogExceptionToBatch(parent, e, L"DeleteRegistryValue failed");
        return {e.Code(), e.Kind()};
    } catch (...) {
        LogFailure(parent, L"DeleteRegistryValue failed (unknown error)");
        return {kEFail, ERRKIND_NONE};
    }
}

ResultPair BackupSet::MoveFileToBackup(std::wstring_view filePath)
{
    // Moves need a begun set with an open move list.
    if (m_state < 0 || !m_moveList)
        return {kEFail, ERRKIND_NONE};
    std::wstring from(filePath);
    size_t separator = from.find_last_of(L"\\/");
    std::wstring target = MoveFolder() + L"\\" + (separator == std::wstring::npos ? from : from.substr(separator + 1));
    // Without its line in the move list a moved file could not be found
    // again: the file stays where it is when the line cannot be written.
    DWORD error = ERROR_SUCCESS;
    std::string line;
    // Each line is source,target in UTF-8 ending in CRLF; a name that cannot be converted exactly
    // returns ERROR_NO_UNICODE_TRANSLATION before anything is written.
    if (!ToUtf8Strict(from + L"," + target + L"\r\n", line))
        return {ERROR_NO_UNICODE_TRANSLATION, ERRKIND_WIN32};
    if (!WriteAll(m_moveList.get(), line, error))
        return {error, ERRKIND_WIN32};
    // m_state counts lines written, even when the move that follows fails, so EndBackup keeps the
    // folder and list once any line exists.
    ++m_state;
    if (!::MoveFileW(from.c_str(), target.c_str()))
        return {::GetLastError(), ERRKIND_WIN32};
    return kSucceeded;
}

void BackupSet::CloseMoveList() noexcept
{
    m_moveList.reset();
}

void BackupSet::EndBackup()
{
    // Runs once: m_ended turns the destructor's call into a no-op after an explicit one, and a set
    // never begun has nothing to close.
    if (m_ended || m_state == kNotBegun)
        return;
    m_ended = true;
    if (m_regFile) {
        auto& queue = FailedListRemovals();
        try {
            // Queued names are applied only by a set that has a .reg file; otherwise the queue is
            // left for a later set.
            for (const auto& [keyPath, names] : queue) {
                m_regFile->SetKey(StoredKeyPath(keyPath));
                for (const std::wstring& name : names)
                    m_regFile->DeleteValue(name);
            }
        } catch (...) {
            LogCaughtException(GetRootBatch().get(), L"EndBackup");
        }
        // The queue is cleared even when a write threw, so a later set does not apply the same
        // names again.
        queue.clear();
    }
    CloseMoveList();
    // With no file logged, the empty folder and the list holding only its byte order mark are
    // deleted; with kNoMoveList only the folder exists to remove.
    if (m_state == 0) {
        ::RemoveDirectoryW(MoveFolder().c_str());
        ::DeleteFileW(MoveListPath().c_str());
    } else if (m_state == kNoMoveList) {
        ::RemoveDirectoryW(MoveFolder().c_str());
    }
    // The .reg file is released last, after the queued names have been passed to it.
    m_regFile.reset();
}

std::wstring DefaultBackupFolder()
{
    return InstalledDataFolder() + L"\\Backup";
}
