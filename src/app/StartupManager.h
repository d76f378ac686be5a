#pragma once
// The programs Windows starts at logon, from the Run keys and the startup
// folders, and switching each one off and on again. A switched-off entry is
// kept as a record in the store of the system configuration tool
// (HKLM\SOFTWARE\Microsoft\Shared Tools\MSConfig), so that entries switched
// off here and there are seen by both tools.
#include "app/StartupDetails.h"
#include "app/StartupRecord.h"
#include "base/UnknownFoundation.h"
#include "logs/DebuggingLog.h"
#include "registry/IteratorCtrl.h"
#include "registry/NtRegKey.h"
#include <string>
#include <vector>

class CStartupManager {
public:
    // One entry, enabled (in its Run key or startup folder) or disabled (a
    // record in the store).
    class Item : public IUnknownNoQI {
    public:
        virtual ~Item() = default;

        // Chooses the record's subkey name (and, for a file, its backup path)
        // so that nothing existing is overwritten.
        virtual void MakeUniqueName() = 0;
        // "startupreg\name" or "startupfolder\name", below the store.
        virtual std::wstring GetRecordKey() const = 0;
        // Writes every record value into the open record key; throws
        // CErrorCodeException when a value cannot be written.
        virtual void WriteRecord(const CNtRegKey& record) const = 0;
        // Puts the entry back where it starts from; throws when that fails or
        // when something of the same name is there again (never overwritten).
        virtual void Enable() = 0;
        // Takes the entry away from where it starts from; throws when that fails.
        virtual void Disable() = 0;
        // The value name, or the file name with its extension.
        const std::wstring& GetName() const noexcept { return m_name; }
        // The key or folder the entry starts from.
        virtual std::wstring GetLocation() const = 0;

        StartupSource Source() const noexcept { return m_source; }
        bool IsEnabled() const noexcept { return m_enabled; }
        const std::wstring& Command() const noexcept { return m_command; }
        const StartupDetails& Details() const noexcept { return m_details; }
        // Task Manager's switch for an enabled entry.
        const StartupApprovedState& Approved() const noexcept { return m_approved; }
        // The full path of the record key of a disabled entry; empty when enabled.
        std::wstring RecordPath() const;
        // When the entry was disabled, from its record (year 0: not known).
        const SYSTEMTIME& DisabledAt() const noexcept { return m_disabledAt; }
        // Why the entry cannot be enabled here; empty when it can.
        const std::wstring& EnableRefusal() const noexcept { return m_refusal; }

    protected:
        friend class CStartupManager;
        Item(StartupSource source, bool enabled) : m_source(source), m_enabled(enabled) {}

        // Re-reads an enabled entry just before it is disabled (it may have
        // changed since it was listed); throws when it is gone.
        virtual void Refresh() = 0;
        // Undoes a successful Enable whose record could not be removed.
        virtual void UndoEnable() = 0;
        // The values WriteRecord writes, for reading them back.
        virtual std::vector<RecordValue> RecordValues() const = 0;
        void SetDetails(const CFilePathEvaluator& evaluator);

        StartupSource m_source;
        bool m_enabled;
        std::wstring m_name;
        std::wstring m_command;
        std::wstring m_recordName; // below startupreg or startupfolder
        SYSTEMTIME m_disabledAt{};
        std::wstring m_refusal;
        StartupApprovedState m_approved;
        StartupDetails m_details;
    };

    class RegValueItem;
    class FileItem;

    // Receives each item as it is found.
    class ILoader {
    public:
        virtual ~ILoader() = default;
        virtual void OnItem(const TRefPtr<Item>& item) = 0;
    };

    // The walk of a startup folder: every entry is presented, nothing is
    // entered; Accepts keeps the entries that are neither hidden, system
    // files nor folders.
    class AllFilesCtrl : public IIteratorCtrl {
    public:
        int Match(std::wstring_view name, TRefPtr<IIteratorCtrl>& child) override;
        static bool Accepts(DWORD attributes) noexcept;
    };

    explicit CStartupManager(LogBatchPtr batch = {});

    // Loads, in order: the user's Run and RunOnce, the machine's Run and
    // RunOnce, its 32-bit Run and RunOnce, the disabled registry entries,
    // the user's and the all-users startup folders, the disabled files. A
    // source or an entry that fails to load is skipped (and logged).
    void LoadItems(ILoader& loader);
    std::vector<TRefPtr<Item>> LoadItems();

    // Applies a change. Disabling an entry that Task Manager has switched
    // off does nothing (a record would add nothing); enabling it throws,
    // saying where to switch it on. On failure the item, its registry
    // values and files are as they were. Throws CException with the
    // system's reason.
    void SetEnabled(Item& item, bool enabled);

private:
    void LoadRunKey(StartupSource source, const CFilePathEvaluator& evaluator, ILoader& loader);
    void LoadRegRecords(const CFilePathEvaluator& evaluator, ILoader& loader);
    void LoadFolder(StartupSource source, const CFilePathEvaluator& evaluator, ILoader& loader);
    void LoadFileRecords(const CFilePathEvaluator& evaluator, ILoader& loader);
    void Disable(Item& item);
    void Enable(Item& item);

    LogBatchPtr m_batch;
};
