/*
 * A startup entry backed by a string value in one of the Run or RunOnce keys. The first
 * constructor takes a live value and its place; the second rebuilds a disabled entry from its
 * record, refusing it when the record names an unknown key or another user's HKCU. Disable deletes
 * the value from its key. Enable writes it back byte for byte when the record's copy still matches
 * its command, and as REG_SZ text otherwise. RecordValues lists what a record of the entry holds.
 */
#include "app/StartupRegValueItem.h"
#include "base/LoggingExceptions.h"
#include "registry/NtRegValue.h"
#include "registry/RegRoots.h"

namespace {

// Values beyond those the system configuration tool writes: the original
// type and bytes, so that enabling restores the value exactly, and the
// user whose HKCU the entry came from.
constexpr wchar_t kValueType[] = L"valueType";
constexpr wchar_t kValueData[] = L"valueData";
constexpr wchar_t kUserSid[] = L"userSid";

std::wstring QuotedName(const std::wstring& name)
{
    return L"\"" + name + L"\"";
}

} // namespace

CStartupManager::RegValueItem::RegValueItem(const RunKeyPlace& place, std::wstring name, ULONG type,
                                            std::vector<BYTE> data)
    : Item(place.source, true), m_place(&place)
{
    m_name = std::move(name);
    SetValueData(type, std::move(data));
}

CStartupManager::RegValueItem::RegValueItem(std::wstring recordName, const CRecordValues& record)
    : Item(StartupSource::Foreign, false)
{
    m_recordName = std::move(recordName);
    // An "item" value names the entry; without one, the record's subkey name stands in.
    m_name = record.Has(L"item") ? record.Text(L"item") : m_recordName;
    m_command = record.Text(L"command");
    if (m_command.empty())
        throw CMessageException(L"empty registry value");
    m_disabledAt = record.Time();

    const std::wstring hkey = record.Text(L"hkey");
    const std::wstring key = record.Text(L"key");
    m_recordedKey = hkey + L"\\" + key;
    m_place = FindRunKeyPlace(hkey, key);
    if (!m_place) {
        m_refusal = L"its record names the key " + m_recordedKey +
                    L", which is not a Run or RunOnce key that entries are enabled into";
    } else if (m_place->root == HKEY_CURRENT_USER && record.Has(kUserSid) &&
               record.Text(kUserSid) != CurrentUserSid()) {
        m_refusal = L"it was disabled for another user (" + record.Text(kUserSid) + L")";
    }
    // A refused entry keeps the Foreign source it was constructed with.
    if (m_refusal.empty())
        m_source = m_place->source;

    const RecordValue* data = record.Find(kValueData);
    // A missing valueType falls back to REG_NONE, which IsStringType rejects, so m_exactData stays
    // false and Enable writes the command as REG_SZ.
    const DWORD type = record.Dword(kValueType, REG_NONE);
    // The original bytes are used only while they still say what "command" says.
    if (data && IsStringType(type) && TextOfData(data->data) == m_command) {
        m_type = type;
        m_data = data->data;
        m_exactData = true;
    }
}

void CStartupManager::RegValueItem::SetValueData(ULONG type, std::vector<BYTE> data)
{
    // Both checks run before any member changes, so a throw leaves the previous type, data and
    // command in place.
    if (!IsStringType(type))
        throw CMessageException(L"not a string value");
    std::wstring command = TextOfData(data);
    if (command.empty())
        throw CMessageException(L"empty registry value");
    m_type = type;
    m_data = std::move(data);
    m_command = std::move(command);
    m_exactData = true;
}

NTSTATUS CStartupManager::RegValueItem::OpenRunKey(ACCESS_MASK access, CNtRegKey& key) const
{
    return OpenStartupKey(m_place->root, m_place->path, access, key);
}

void CStartupManager::RegValueItem::MakeUniqueName()
{
    m_recordName = UniqueRecordName(kRegRecordFolder, RecordBaseName(m_name));
}

std::wstring CStartupManager::RegValueItem::GetRecordKey() const
{
    return std::wstring(kRegRecordFolder) + L"\\" + m_recordName;
}

std::vector<RecordValue> CStartupManager::RegValueItem::RecordValues() const
{
    // valueData is always stored as REG_BINARY, with the real type kept in valueType; inimapping
    // is always "0".
    std::vector<RecordValue> values = {
        TextValue(L"hkey", RootAbbrev(m_place->root)),
        TextValue(L"key", m_place->path),
        TextValue(L"item", m_name),
        TextValue(L"command", m_command),
        TextValue(L"inimapping", L"0"),
        DwordValue(kValueType, m_type),
        BinaryValue(kValueData, REG_BINARY, m_data),
    };
    if (m_place->root == HKEY_CURRENT_USER)
        values.push_back(TextValue(kUserSid, CurrentUserSid()));
    // The time values come last, taken from m_disabledAt, which the record constructor fills from
    // the record.
    AppendTimeValues(m_disabledAt, values);
    return values;
}

void CStartupManager::RegValueItem::WriteRecord(const CNtRegKey& record) const
{
    WriteRecordValues(record, RecordValues());
}

void CStartupManager::RegValueItem::Refresh()
{
    CNtRegKey key;
    CNtRegValue value;
    NTSTATUS status = OpenRunKey(KEY_QUERY_VALUE, key);
    if (status == STATUS_SUCCESS)
        status = key.QueryValue(m_name, value);
    // A missing key and a missing value both report the entry as gone; a value that is no longer a
    // non-empty string throws from SetValueData.
    if (status == STATUS_OBJECT_NAME_NOT_FOUND)
        throw CMessageException(QuotedName(m_name) + L" is no longer in " + GetLocation());
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    const BYTE* bytes = value.GetData();
    SetValueData(value.GetType(), std::vector<BYTE>(bytes, bytes + value.GetDataSize()));
}

void CStartupManager::RegValueItem::Disable()
{
    CNtRegKey key;
    NTSTATUS status = OpenRunKey(KEY_SET_VALUE, key);
    if (status == STATUS_SUCCESS)
        status = key.DeleteValue(m_name);
    // A value that is already gone also throws here.
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
}

void CStartupManager::RegValueItem::Enable()
{
    CNtRegKey key;
    CreateStartupKey(m_place->root, m_place->path, key); // RunOnce may have gone with its last value
    // An existing value of the same name, whatever its data, is reported and not overwritten.
    if (key.QueryValueInfo(m_name, nullptr, nullptr) == STATUS_SUCCESS)
        throw CMessageException(L"a value named " + QuotedName(m_name) + L" is in " + GetLocation() +
                                L" again; it is left as it is");
    NTSTATUS status;
    if (m_exactData) {
        status = key.SetValue(m_name, m_type, m_data.data(), static_cast<ULONG>(m_data.size()));
    } else {
        const RecordValue text = TextValue(m_name, m_command);
        status = key.SetValue(m_name, REG_SZ, text.data.data(), static_cast<ULONG>(text.data.size()));
    }
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
}

void CStartupManager::RegValueItem::UndoEnable()
{
    CNtRegKey key;
    // Best effort: failures to open or delete are ignored.
    if (OpenRunKey(KEY_SET_VALUE, key) == STATUS_SUCCESS)
        key.DeleteValue(m_name);
}

std::wstring CStartupManager::RegValueItem::GetLocation() const
{
    if (!m_place)
        return m_recordedKey;
    return RootFullName(m_place->root) + L"\\" + m_place->path;
}
