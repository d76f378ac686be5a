#pragma once
// A startup entry that is a string value of a Run or RunOnce key.
#include "app/StartupManager.h"

class CStartupManager::RegValueItem : public CStartupManager::Item {
public:
    // An enabled value. Throws CMessageException "empty registry value" when
    // the value holds no command.
    RegValueItem(const RunKeyPlace& place, std::wstring name, ULONG type, std::vector<BYTE> data);
    // A disabled entry from its record (ours or the system configuration
    // tool's). Throws as above for a record without a command.
    RegValueItem(std::wstring recordName, const CRecordValues& record);

    void MakeUniqueName() override;
    std::wstring GetRecordKey() const override;
    void WriteRecord(const CNtRegKey& record) const override;
    void Enable() override;
    void Disable() override;
    std::wstring GetLocation() const override;

protected:
    void Refresh() override;
    void UndoEnable() override;
    std::vector<RecordValue> RecordValues() const override;

private:
    void SetValueData(ULONG type, std::vector<BYTE> data);
    NTSTATUS OpenRunKey(ACCESS_MASK access, CNtRegKey& key) const;

    const RunKeyPlace* m_place = nullptr; // null: a record naming another key
    std::wstring m_recordedKey;           // "hkey\key" of such a record
    // The value as it was: written back byte for byte on enable.
    ULONG m_type = REG_SZ;
    std::vector<BYTE> m_data;
    bool m_exactData = false;
};
