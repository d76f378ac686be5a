#pragma once
// Compaction of the loaded registry hives: each hive is saved into a compact
// copy on a worker, and the copies the user commits are swapped in by the
// system at the next start, the previous files kept in the OldHives folder.
#include "base/BaseThread.h"
#include "base/WindowMessages.h"
#include "defrag/OldHivesIndex.h"
#include "logs/DebuggingLog.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One loaded hive that has a file.
struct HiveEntry {
    HKEY Root = nullptr;          // HKEY_LOCAL_MACHINE or HKEY_USERS
    std::wstring SubKey;          // the hive's name below Root
    std::wstring HiveFile;        // the file as the hive list names it (usually a device path)
    std::wstring Win32File;       // HiveFile with its device replaced by a drive; empty when not needed
    std::wstring CompactedFile;   // the compact copy; empty until a save succeeded
    std::wstring OldHiveFile;     // where the system keeps the previous file after the swap
    bool Replaced = false;        // the system accepted CompactedFile for the next start
    bool Unmapped = false;        // HiveFile is no path and no drive maps it

    HiveEntry() = default;
    HiveEntry(const HiveEntry&) = delete;
    HiveEntry& operator=(const HiveEntry&) = delete;
    // Deletes CompactedFile unless it was committed: the system takes a
    // committed copy at the next start.
    ~HiveEntry();

    // Win32File when set, else HiveFile: the file whose size and security are read.
    const std::wstring& DisplayFile() const noexcept { return Win32File.empty() ? HiveFile : Win32File; }
};

// The hives of one compaction. Its existence keeps the backup, restore and
// security privileges enabled: destroying it destroys every entry, then
// switches the privileges off.
class HiveList {
public:
    HiveList() = default;
    HiveList(const HiveList&) = delete;
    HiveList& operator=(const HiveList&) = delete;
    ~HiveList();

    std::vector<std::unique_ptr<HiveEntry>> Entries;
};

class CRegCompactOperation {
public:
    // What the worker reports; every operation does nothing by default.
    class CCompactHiveNotify {
    public:
        virtual ~CCompactHiveNotify() = default;
        virtual void Started(HiveList& /*list*/) {}
        virtual void Ended(HiveList& /*list*/, size_t /*compacted*/) {}
        virtual void BeforeHive(HiveList& /*list*/, size_t /*index*/, HiveEntry& /*entry*/) {}
        virtual void AfterHive(HiveList& /*list*/, size_t /*index*/, HiveEntry& /*entry*/) {}

        // Set by the user-interface thread, read by the worker before each hive.
        std::atomic<bool> Canceled{false};
    };

    // Saves every hive of the list in order, posting UM_COMPACT_* to its
    // notify target (set by the caller before Start).
    class CCompactHiveThread : public CBaseThread {
    public:
        // Throws CErrorCodeException when the thread cannot be created.
        CCompactHiveThread(CLogBatch* batch, HiveList& list, CCompactHiveNotify* notify);
        ~CCompactHiveThread() override;
        DWORD Run() override;

    private:
        LogBatchPtr m_batch;
        HiveList& m_list;
        CCompactHiveNotify* m_notify;
    };

    // Commits the list on its own thread under the batch "Committing Registry
    // Changes"; the run's result is the number of hives replaced.
    class CCommitHivesThread : public CBaseThread {
    public:
        CCommitHivesThread(CLogBatch* parent, HiveList& list, std::wstring oldHivesFolder);
        DWORD Run() override;

    private:
        LogBatchPtr m_batch;
        HiveList& m_list;
        std::wstring m_oldHivesFolder;
    };

    // Enables the three privileges and returns the list whose destruction
    // disables them. Throws CErrorCodeException with the text the page shows.
    static std::unique_ptr<HiveList> EnableCompactPrivileges();

    // Fills the list from the machine's hive list key; old-file names are
    // numbered in oldHivesFolder, created when missing (else
    // CErrorCodeException "creating the OldHives directory").
    static void LoadHiveList(HiveList& list, CLogBatch* batch, const std::wstring& oldHivesFolder);

    // Saves the hive's compact copy into a new temporary file. Throws a
    // CBaseLoggingException when the save fails (no file is left behind) and
    // CMessageException when no temporary name is free.
    static void CompactHive(HiveEntry& entry);

    // Sizes measured without opening the files (a loaded hive is locked);
    // 0 when unmapped, unnamed or missing.
    static uint64_t GetHiveFileSize(const HiveEntry& entry);
    static uint64_t GetCompactedSize(const HiveEntry& entry);

    // Why an entry's copy may not be committed; empty when it may.
    static std::wstring CommitRefusal(const HiveEntry& entry);
    // Registers every committable copy for the next start and records each
    // replacement in the OldHives index. Returns the number replaced.
    static size_t CommitHives(HiveList& list, CLogBatch* batch, const std::wstring& oldHivesFolder);

    static void DestroyHiveList(std::unique_ptr<HiveList>& list) { list.reset(); }

    // Asks the system to put a replaced hive's previous file back at the next
    // start: a copy of it takes the hive's place, and the file it displaces
    // is kept under a fresh old name, recorded in the index like any other.
    // The old file itself stays. Changes made to the hive since are lost.
    // Throws CMessageException (unknown id, unusable file) or
    // CErrorCodeException (privileges, copying, the system's refusal).
    static OldHiveRecord RestoreOldHive(int id, const std::wstring& oldHivesFolder);

    // Restarts the machine when at least one hive was replaced; returns
    // whether the restart was requested.
    static bool RebootAfterCommit(const HiveList& list);
};
