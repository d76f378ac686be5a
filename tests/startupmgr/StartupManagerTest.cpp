// The startup manager against the prefix's real Run keys, startup folders
// and record store.
#include "StartupTestSupport.h"
#include "app/StartupFileItem.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "common/FixedClock.h"
#include "base/LoggingExceptions.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>

namespace {

using ItemPtr = TRefPtr<CStartupManager::Item>;
const HKEY HKCU = HKEY_CURRENT_USER;
const HKEY HKLM = HKEY_LOCAL_MACHINE;

// Path of a value record relative to HKLM, e.g. "smtest-7" gives kStore\startupreg\smtest-7.
std::wstring RegRecord(const std::wstring& name)
{
    return std::wstring(kStore) + L"\\startupreg\\" + name;
}

// A file record is keyed by its full path with each '\' turned into '^', e.g. "C:\a\b.bat" becomes
// "C:^a^b.bat", so the path forms a single key name.
std::wstring FileRecordName(const std::wstring& path)
{
    std::wstring name = path;
    std::replace(name.begin(), name.end(), L'\\', L'^');
    return name;
}

std::vector<BYTE> Bytes(const void* data, size_t size)
{
    const BYTE* bytes = static_cast<const BYTE*>(data);
    return std::vector<BYTE>(bytes, bytes + size);
}

// A value record as another tool leaves it, with time values from FixedClock, so its DisabledAt is
// known.
std::vector<RecordValue> OtherToolRegRecord(const std::wstring& hkey, const std::wstring& key, const std::wstring& item,
                                            const std::wstring& command)
{
    std::vector<RecordValue> values = {TextValue(L"hkey", hkey), TextValue(L"key", key), TextValue(L"item", item),
                                       TextValue(L"command", command), TextValue(L"inimapping", L"0")};
    SYSTEMTIME time = FixedClock();
    AppendTimeValues(time, values);
    return values;
}

bool IsFileSource(StartupSource source)
{
    return source == StartupSource::UserFolder || source == StartupSource::CommonFolder;
}

} // namespace

// Besides listed entries, the test plants values and files that must not be listed: DWORD, binary
// and multi-string values, an empty string, hidden and system files, and a subfolder. Entries come
// in source order. The disabled value record follows the six Run keys, and the disabled file
// record follows both folders.
TEST(StartupManagerLoad, ListsEverySourceInOrderWithDetails)
{
    Planted plant;
    const std::wstring app = CopyOfOurProgram(L"smtest-app.exe");
    plant.Text(HKCU, kRun, L"smtest-1", app + L" /min");
    plant.Text(HKCU, kRunOnce, L"smtest-2", app);
    plant.Text(HKLM, kRun, L"smtest-3", L"C:\\windows\\system32\\rundll32.exe " + app + L",Entry");
    plant.Text(HKLM, kRunOnce, L"smtest-4", ProgramFolder() + L"\\gone.exe -x");
    plant.Text(HKLM, kRun32, L"smtest-5", L"%SystemDrive%\\SmTestPrograms\\smtest-app.exe", REG_EXPAND_SZ);
    plant.Text(HKLM, kRunOnce32, L"smtest-6", app);
    const DWORD number = 1;
    plant.Raw(HKCU, kRun, L"smtest-dword", REG_DWORD, &number, sizeof number);
    plant.Raw(HKCU, kRun, L"smtest-binary", REG_BINARY, "ab", 2);
    const wchar_t multi[] = L"C:\\a.exe\0";
    plant.Raw(HKCU, kRun, L"smtest-multi", REG_MULTI_SZ, multi, sizeof multi);
    plant.Text(HKCU, kRun, L"smtest-empty", L"");
    plant.Record(L"startupreg\\smtest-7", OtherToolRegRecord(L"HKLM", L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                                                             L"smtest-7", app + L" /seven"));
    plant.File(StartupFolder(false), L"smtest-8.bat");
    const std::wstring hidden = plant.File(StartupFolder(false), L"smtest-hidden.bat");
    ::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    const std::wstring system = plant.File(StartupFolder(false), L"smtest-system.bat");
    ::SetFileAttributesW(system.c_str(), FILE_ATTRIBUTE_SYSTEM);
    // The subfolder is removed right after loading, since it only has to be skipped by the
    // listing.
    const std::wstring folder = StartupFolder(false) + L"\\smtest-folder";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    plant.Shortcut(StartupFolder(true), L"smtest-9.lnk", app, L"/tray");
    ::CreateDirectoryW(PssFolder().c_str(), nullptr);
    plant.File(PssFolder(), L"smtest-10.bat.Startup");
    const std::wstring tenPath = StartupFolder(false) + L"\\smtest-10.bat";
    plant.Record(L"startupfolder\\" + FileRecordName(tenPath),
                 {TextValue(L"path", tenPath), TextValue(L"location", L".Startup"), TextValue(L"command", tenPath),
                  TextValue(L"item", L"smtest-10"), TextValue(L"backup", PssFolder()),
                  TextValue(L"backupExtension", L".Startup")});

    std::vector<ItemPtr> items = CStartupManager().LoadItems();
    ::RemoveDirectoryW(folder.c_str());

    std::vector<std::pair<StartupSource, std::wstring>> listed;
    // Only marker entries are kept, so other entries on the machine do not disturb the comparison.
    for (const ItemPtr& item : items)
        if (item->GetName().find(kMarker) != std::wstring::npos)
            listed.emplace_back(item->Source(), item->GetName());
    const std::vector<std::pair<StartupSource, std::wstring>> expected = {
        {StartupSource::UserRun, L"smtest-1"},        {StartupSource::UserRunOnce, L"smtest-2"},
        {StartupSource::MachineRun, L"smtest-3"},     {StartupSource::MachineRunOnce, L"smtest-4"},
        {StartupSource::Machine32Run, L"smtest-5"},   {StartupSource::Machine32RunOnce, L"smtest-6"},
        {StartupSource::MachineRun, L"smtest-7"},     {StartupSource::UserFolder, L"smtest-8.bat"},
        {StartupSource::CommonFolder, L"smtest-9.lnk"}, {StartupSource::UserFolder, L"smtest-10.bat"},
    };
    EXPECT_EQ(listed, expected);

    ItemPtr first = FindItem(items, StartupSource::UserRun, L"smtest-1");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsEnabled());
    // Command() is the stored value, while Details().program is the program it starts.
    EXPECT_EQ(first->Command(), app + L" /min");
    EXPECT_TRUE(EqualsNoCase(first->Details().program, app));
    EXPECT_TRUE(first->Details().programExists);
    EXPECT_EQ(first->Details().company, L"Velmark");
    EXPECT_EQ(first->Details().description, kOurDescription);
    EXPECT_EQ(first->GetLocation(), L"HKEY_CURRENT_USER\\" + std::wstring(kRun));
    EXPECT_EQ(first->RecordPath(), L"");

    ItemPtr rundll = FindItem(items, StartupSource::MachineRun, L"smtest-3");
    ASSERT_TRUE(rundll);
    EXPECT_TRUE(EqualsNoCase(rundll->Details().program, app)) << "the rundll host is passed over";

    // When the program does not exist, the program falls back to the whole command and no company
    // is read.
    ItemPtr gone = FindItem(items, StartupSource::MachineRunOnce, L"smtest-4");
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->Details().programExists);
    EXPECT_EQ(gone->Details().program, gone->Command());
    EXPECT_EQ(gone->Details().company, L"");

    ItemPtr wow = FindItem(items, StartupSource::Machine32Run, L"smtest-5");
    ASSERT_TRUE(wow);
    EXPECT_EQ(wow->Command(), L"%SystemDrive%\\SmTestPrograms\\smtest-app.exe") << "kept as stored";
    EXPECT_EQ(wow->GetLocation(), L"HKEY_LOCAL_MACHINE\\" + std::wstring(kRun32));
    EXPECT_EQ(wow->Details().company, L"Velmark") << ToUtf8(wow->Details().program);

    ItemPtr record = FindItem(items, StartupSource::MachineRun, L"smtest-7");
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->IsEnabled());
    EXPECT_EQ(record->RecordPath(), L"HKEY_LOCAL_MACHINE\\" + RegRecord(L"smtest-7"));
    // The year comes from the FixedClock time written into the record.
    EXPECT_EQ(record->DisabledAt().wYear, 2013);
    EXPECT_EQ(record->EnableRefusal(), L"");

    ItemPtr batch = FindItem(items, StartupSource::UserFolder, L"smtest-8.bat");
    ASSERT_TRUE(batch);
    // A folder entry's command is its full path, and its location is the folder.
    EXPECT_EQ(batch->Command(), StartupFolder(false) + L"\\smtest-8.bat");
    EXPECT_EQ(batch->GetLocation(), StartupFolder(false));

    ItemPtr link = FindItem(items, StartupSource::CommonFolder, L"smtest-9.lnk");
    ASSERT_TRUE(link);
    // A shortcut's command is its target followed by its arguments.
    EXPECT_TRUE(EqualsNoCase(link->Command(), app + L" /tray")) << ToUtf8(link->Command());
    EXPECT_TRUE(EqualsNoCase(link->Details().program, app));
    EXPECT_EQ(link->Details().description, kOurDescription);

    ItemPtr disabledFile = FindItem(items, StartupSource::UserFolder, L"smtest-10.bat");
    ASSERT_TRUE(disabledFile);
    EXPECT_FALSE(disabledFile->IsEnabled());
    EXPECT_EQ(disabledFile->GetLocation(), StartupFolder(false));
}

// Disable, then enable from a fresh listing: the registry and the folders
// end exactly as they began.
TEST(StartupManagerRoundTrip, RegistryValuesComeBackByteForByte)
{
    const std::wstring sz = L"C:\\SmTestPrograms\\smtest-app.exe /a";
    const std::wstring expand = L"%SystemDrive%\\SmTestPrograms\\smtest-app.exe";
    const std::wstring plain = L"C:\\SmTestPrograms\\a.exe";
    // The odd case is the unterminated text plus one byte 'A', so its byte length is odd and
    // cannot be whole characters.
    std::vector<BYTE> odd = BytesOf(plain, false);
    odd.push_back('A');
    // The case named "300 characters" expects its record name cut to the first 255 characters.
    const std::wstring longName = std::wstring(kMarker) + std::wstring(294, L'n');
    struct Case {
        const char* label;
        HKEY root;
        const wchar_t* path;
        StartupSource source;
        std::wstring name;
        DWORD type;
        std::vector<BYTE> data;
        std::wstring recordName;
    } cases[] = {
        {"REG_SZ", HKCU, kRun, StartupSource::UserRun, L"smtest-sz", REG_SZ, BytesOf(sz), L"smtest-sz"},
        {"REG_EXPAND_SZ", HKLM, kRun, StartupSource::MachineRun, L"smtest-expand", REG_EXPAND_SZ, BytesOf(expand),
         L"smtest-expand"},
        {"unterminated", HKCU, kRun, StartupSource::UserRun, L"smtest-unterminated", REG_SZ, BytesOf(plain, false),
         L"smtest-unterminated"},
        {"odd length", HKCU, kRun, StartupSource::UserRun, L"smtest-odd", REG_SZ, odd, L"smtest-odd"},
        {"backslash in the name", HKCU, kRun, StartupSource::UserRun, L"smtest\\sub", REG_SZ, BytesOf(sz),
         L"smtest^sub"},
        {"empty name", HKLM, kRunOnce32, StartupSource::Machine32RunOnce, L"", REG_SZ, BytesOf(sz), L"(Default)"},
        {"300 characters", HKCU, kRun, StartupSource::UserRun, longName, REG_SZ, BytesOf(sz), longName.substr(0, 255)},
        {"RunOnce", HKCU, kRunOnce, StartupSource::UserRunOnce, L"smtest-once", REG_SZ, BytesOf(sz), L"smtest-once"},
        {"32-bit view", HKLM, kRun32, StartupSource::Machine32Run, L"smtest-wow", REG_SZ, BytesOf(sz), L"smtest-wow"},
    };
    // For each case, disabling removes the value and writes a record. The record holds the
    // original name in "item" and the exact planted bytes in "valueData". Enabling from a fresh
    // listing must restore the pictured state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Planted plant;
        plant.Raw(c.root, c.path, c.name, c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        const StartupPicture before = TakeStartupPicture();

        CStartupManager manager;
        ItemPtr item = FindItem(manager.LoadItems(), c.source, c.name);
        ASSERT_TRUE(item);
        ASSERT_NO_THROW(manager.SetEnabled(*item, false));
        EXPECT_FALSE(item->IsEnabled());
        EXPECT_FALSE(ReadRegValue(c.root, c.path, c.name).found);
        EXPECT_EQ(item->RecordPath(), L"HKEY_LOCAL_MACHINE\\" + RegRecord(c.recordName));
        EXPECT_EQ(AsText(ReadRegValue(HKLM, RegRecord(c.recordName), L"item")), c.name);
        const ReadValue recorded = ReadRegValue(HKLM, RegRecord(c.recordName), L"valueData");
        EXPECT_EQ(recorded.data, c.data) << "recorded " << recorded.data.size() << " bytes of type " << recorded.type
                                         << ", planted " << c.data.size();

        // A fresh listing proves the disabled entry is found again from its record alone.
        ItemPtr disabled = FindItem(manager.LoadItems(), c.source, c.name);
        ASSERT_TRUE(disabled);
        EXPECT_FALSE(disabled->IsEnabled());
        ASSERT_NO_THROW(manager.SetEnabled(*disabled, true));
        EXPECT_TRUE(disabled->IsEnabled());
        const StartupPicture after = TakeStartupPicture();
        EXPECT_EQ(before, after) << PictureDifference(before, after);
    }
}

// Disabling moves the file into PssFolder under its name plus an extension: ".Startup" for the
// user folder and ".CommonStartup" for the common one. When that name is taken, "1" is appended,
// giving ".Startup1". PssFolder is removed in the other cases to show it is made again.
TEST(StartupManagerRoundTrip, FilesComeBackByteForByte)
{
    struct Case {
        const char* label;
        bool common;
        std::wstring name;
        bool shortcut;
        std::wstring takenBackup; // a file already at the first backup name
        std::wstring backupExtension;
    } cases[] = {
        {".lnk", false, L"smtest-link.lnk", true, L"", L".Startup"},
        {".bat", true, L"smtest-batch.bat", false, L"", L".CommonStartup"},
        {"taken backup name", false, L"smtest-taken.bat", false, L"smtest-taken.bat.Startup", L".Startup1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Planted plant;
        const std::wstring app = CopyOfOurProgram(L"smtest-app.exe");
        const std::wstring folder = StartupFolder(c.common);
        const std::wstring path = c.shortcut ? plant.Shortcut(folder, c.name, app, L"/tray")
                                             : plant.File(folder, c.name, "@echo " + ToUtf8(c.name) + "\r\n");
        if (!c.takenBackup.empty()) {
            ::CreateDirectoryW(PssFolder().c_str(), nullptr);
            plant.File(PssFolder(), c.takenBackup, "older");
        } else {
            ::RemoveDirectoryW(PssFolder().c_str()); // made again when needed
        }
        const StartupPicture before = TakeStartupPicture();
        const StartupSource source = c.common ? StartupSource::CommonFolder : StartupSource::UserFolder;

        CStartupManager manager;
        ItemPtr item = FindItem(manager.LoadItems(), source, c.name);
        ASSERT_TRUE(item);
        ASSERT_NO_THROW(manager.SetEnabled(*item, false));
        const std::wstring backup = PssFolder() + L"\\" + c.name + c.backupExtension;
        // The cast holds only because the source is a folder, whose items are file items.
        EXPECT_EQ(static_cast<CStartupManager::FileItem&>(*item).BackupPath(), backup);
        EXPECT_NE(::GetFileAttributesW(backup.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
        const std::wstring record = std::wstring(kStore) + L"\\startupfolder\\" + FileRecordName(path);
        EXPECT_EQ(AsText(ReadRegValue(HKLM, record, L"backupExtension")), c.backupExtension);
        // The record's command is the shortcut's target and arguments, or, for a batch file, its
        // backup path.
        EXPECT_EQ(AsText(ReadRegValue(HKLM, record, L"command")), c.shortcut ? app + L" /tray" : backup);

        ItemPtr disabled = FindItem(manager.LoadItems(), source, c.name);
        ASSERT_TRUE(disabled);
        ASSERT_NO_THROW(manager.SetEnabled(*disabled, true));
        const StartupPicture after = TakeStartupPicture();
        EXPECT_EQ(before, after) << PictureDifference(before, after);
    }
}

// FixedClock is installed only while disabling, so both records carry the same time. Each expected
// value is checked by name, type and bytes. The value record keeps the original type in valueType
// and the original bytes as REG_BINARY valueData.
TEST(StartupManagerRecords, HoldTheValuesAndTheTimeDisablingBegan)
{
    SetClockForTesting(&FixedClock);
    Planted plant;
    const std::wstring app = CopyOfOurProgram(L"smtest-app.exe");
    plant.Text(HKCU, kRun, L"smtest-rec", app + L" /r", REG_EXPAND_SZ);
    const std::wstring link = plant.Shortcut(StartupFolder(true), L"smtest-rec.lnk", app, L"-x");
    CStartupManager manager;
    std::vector<ItemPtr> items = manager.LoadItems();
    ItemPtr value = FindItem(items, StartupSource::UserRun, L"smtest-rec");
    ItemPtr file = FindItem(items, StartupSource::CommonFolder, L"smtest-rec.lnk");
    ASSERT_TRUE(value && file);
    manager.SetEnabled(*value, false);
    manager.SetEnabled(*file, false);
    SetClockForTesting(nullptr);

    struct Expected {
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    auto dword = [](DWORD n) { return Bytes(&n, sizeof n); };
    const std::vector<Expected> times = {
        {L"YEAR", REG_DWORD, dword(2013)}, {L"MONTH", REG_DWORD, dword(3)},  {L"DAY", REG_DWORD, dword(5)},
        {L"HOUR", REG_DWORD, dword(14)},   {L"MINUTE", REG_DWORD, dword(7)}, {L"SECOND", REG_DWORD, dword(9)},
    };
    std::vector<Expected> valueRecord = {
        {L"hkey", REG_SZ, BytesOf(L"HKCU")},
        {L"key", REG_SZ, BytesOf(kRun)},
        {L"item", REG_SZ, BytesOf(L"smtest-rec")},
        {L"command", REG_SZ, BytesOf(app + L" /r")},
        {L"inimapping", REG_SZ, BytesOf(L"0")},
        {L"valueType", REG_DWORD, dword(REG_EXPAND_SZ)},
        {L"valueData", REG_BINARY, BytesOf(app + L" /r")},
        {L"userSid", REG_SZ, BytesOf(CurrentUserSid())},
    };
    valueRecord.insert(valueRecord.end(), times.begin(), times.end());
    const std::wstring backup = PssFolder() + L"\\smtest-rec.lnk.CommonStartup";
    std::vector<Expected> fileRecord = {
        {L"path", REG_SZ, BytesOf(link)},
        {L"location", REG_SZ, BytesOf(L".CommonStartup")},
        {L"item", REG_SZ, BytesOf(L"smtest-rec")},
        {L"backup", REG_SZ, BytesOf(PssFolder())},
        {L"backupExtension", REG_SZ, BytesOf(L".CommonStartup")},
    };
    fileRecord.insert(fileRecord.end(), times.begin(), times.end());
    const std::pair<std::wstring, const std::vector<Expected>*> records[] = {
        {RegRecord(L"smtest-rec"), &valueRecord},
        {std::wstring(kStore) + L"\\startupfolder\\" + FileRecordName(link), &fileRecord},
    };
    for (const auto& [path, expected] : records) {
        for (const Expected& e : *expected) {
            SCOPED_TRACE(ToUtf8(path + L" | " + e.name));
            ReadValue read = ReadRegValue(HKLM, path, e.name);
            EXPECT_TRUE(read.found);
            EXPECT_EQ(read.type, e.type);
            EXPECT_EQ(read.data, e.data);
        }
    }
    // The shortcut's command is compared without case, apart from the exact table.
    EXPECT_TRUE(EqualsNoCase(AsText(ReadRegValue(HKLM, records[1].first, L"command")), app + L" -x"));
    EXPECT_EQ(value->DisabledAt().wHour, 14);

    // A second disabled entry of the same name gets the next free record name.
    plant.Text(HKCU, kRun, L"smtest-rec", L"C:\\SmTestPrograms\\other.exe");
    // The same name is planted and disabled again; "smtest-rec" is taken by the first record, so
    // the new one gets "1" appended.
    ItemPtr again = FindItem(manager.LoadItems(), StartupSource::UserRun, L"smtest-rec");
    ASSERT_TRUE(again && again->IsEnabled());
    manager.SetEnabled(*again, false);
    EXPECT_EQ(again->RecordPath(), L"HKEY_LOCAL_MACHINE\\" + RegRecord(L"smtest-rec1"));
}

// Examples: each backslash becomes '^', an empty name becomes "(Default)", and an embedded NUL is
// refused with an exception.
TEST(StartupManagerRecords, RecordNamesHoldNoBackslashNorNul)
{
    EXPECT_EQ(RecordBaseName(L"a\\b\\c"), L"a^b^c");
    EXPECT_EQ(RecordBaseName(L""), L"(Default)");
    EXPECT_THROW(RecordBaseName(std::wstring(L"a\0b", 3)), CMessageException);
}

// Entries the system configuration tool disabled: a value record, a file
// record whose "backup" is the folder, and one whose "backup" is the file.
TEST(StartupManagerRecords, OtherToolsRecordsAreListedAndEnabled)
{
    Planted plant;
    const std::wstring app = CopyOfOurProgram(L"smtest-app.exe");
    plant.Record(L"startupreg\\smtest-tool",
                 OtherToolRegRecord(L"HKLM", L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\", L"smtest-tool",
                                    app + L" /tool"));
    const std::wstring userPath = StartupFolder(false) + L"\\smtest-tool.bat";
    const std::wstring commonPath = StartupFolder(true) + L"\\smtest-tool2.bat";
    ::CreateDirectoryW(PssFolder().c_str(), nullptr);
    plant.File(PssFolder(), L"smtest-tool.bat.Startup", "one");
    const std::wstring commonBackup = plant.File(PssFolder(), L"smtest-tool2.bat.CommonStartup", "two");
    auto fileRecord = [&](const std::wstring& path, const wchar_t* location, const std::wstring& backup) {
        return std::vector<RecordValue>{TextValue(L"path", path),          TextValue(L"location", location),
                                        TextValue(L"command", path),       TextValue(L"item", L"smtest-tool"),
                                        TextValue(L"backup", backup),      TextValue(L"backupExtension", location)};
    };
    plant.Record(L"startupfolder\\" + FileRecordName(userPath), fileRecord(userPath, L".Startup", PssFolder()));
    plant.Record(L"startupfolder\\" + FileRecordName(commonPath), fileRecord(commonPath, L".CommonStartup", commonBackup));

    CStartupManager manager;
    std::vector<ItemPtr> items = manager.LoadItems();
    ItemPtr value = FindItem(items, StartupSource::MachineRun, L"smtest-tool");
    ItemPtr user = FindItem(items, StartupSource::UserFolder, L"smtest-tool.bat");
    ItemPtr common = FindItem(items, StartupSource::CommonFolder, L"smtest-tool2.bat");
    ASSERT_TRUE(value && user && common);
    for (const ItemPtr& item : {value, user, common}) {
        SCOPED_TRACE(ToUtf8(item->GetName()));
        EXPECT_FALSE(item->IsEnabled());
        ASSERT_NO_THROW(manager.SetEnabled(*item, true));
        EXPECT_TRUE(item->IsEnabled());
    }
    ReadValue restored = ReadRegValue(HKLM, kRun, L"smtest-tool");
    // The value comes back as REG_SZ with the record's command as its bytes.
    EXPECT_EQ(restored.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(restored.data, BytesOf(app + L" /tool"));
    EXPECT_FALSE(KeyPresent(HKLM, RegRecord(L"smtest-tool")));
    EXPECT_NE(::GetFileAttributesW(userPath.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW(commonPath.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(KeyPresent(HKLM, std::wstring(kStore) + L"\\startupfolder\\" + FileRecordName(userPath)));
}

// The cases show the rule: an odd first byte (0x03, 0x07) means disabled, and an even one means
// not. The time at offset 4 is read only when the value is disabled and at least 12 bytes long. An
// empty value and any REG_DWORD count as not disabled.
TEST(StartupApproved, FirstByteBitZeroMeansSwitchedOff)
{
    FILETIME when{0x11223344, 0x01D00000};
    // Builds a value of `size` bytes with the given first byte, and copies `when` to offset 4 when
    // there is room.
    auto value = [&](BYTE first, size_t size) {
        std::vector<BYTE> data(size, 0);
        if (size > 0)
            data[0] = first;
        if (size >= 12)
            std::memcpy(data.data() + 4, &when, sizeof when);
        return data;
    };
    const DWORD dwordThree = 3;
    struct Case {
        const char* label;
        ULONG type;
        std::vector<BYTE> data;
        bool disabled;
        bool hasTime;
    } cases[] = {
        {"02", REG_BINARY, value(0x02, 12), false, false},
        {"03", REG_BINARY, value(0x03, 12), true, true},
        {"06", REG_BINARY, value(0x06, 12), false, false},
        {"07", REG_BINARY, value(0x07, 12), true, true},
        {"short 03", REG_BINARY, value(0x03, 1), true, false},
        {"empty", REG_BINARY, {}, false, false},
        {"REG_DWORD 3", REG_DWORD, Bytes(&dwordThree, 4), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StartupApprovedState state = DecodeStartupApproved(c.type, c.data.data(), static_cast<ULONG>(c.data.size()));
        EXPECT_EQ(state.disabled, c.disabled);
        EXPECT_EQ(state.since.dwLowDateTime, c.hasTime ? when.dwLowDateTime : 0u);
    }
}

// Task Manager's lists, read in place: its switch wins over ours, and is
// never written.
TEST(StartupApproved, EntriesSwitchedOffInTaskManagerAreLeftToIt)
{
    Planted plant;
    BYTE off[12] = {0x03, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0xD0, 0x01};
    BYTE on[12] = {0x02};
    plant.Text(HKCU, kRun, L"smtest-tm-user", L"C:\\SmTestPrograms\\a.exe");
    plant.Raw(HKCU, std::wstring(kApproved) + L"\\Run", L"smtest-tm-user", REG_BINARY, off, sizeof off);
    plant.Text(HKLM, kRun32, L"smtest-tm-wow", L"C:\\SmTestPrograms\\a.exe");
    plant.Raw(HKLM, std::wstring(kApproved) + L"\\Run32", L"smtest-tm-wow", REG_BINARY, off, sizeof off);
    plant.File(StartupFolder(false), L"smtest-tm.bat");
    plant.Raw(HKCU, std::wstring(kApproved) + L"\\StartupFolder", L"smtest-tm.bat", REG_BINARY, off, sizeof off);
    plant.Text(HKLM, kRun, L"smtest-tm-on", L"C:\\SmTestPrograms\\a.exe");
    plant.Raw(HKLM, std::wstring(kApproved) + L"\\Run", L"smtest-tm-on", REG_BINARY, on, sizeof on);
    plant.Text(HKCU, kRunOnce, L"smtest-tm-user", L"C:\\SmTestPrograms\\a.exe"); // RunOnce has no switch

    CStartupManager manager;
    std::vector<ItemPtr> items = manager.LoadItems();
    ItemPtr user = FindItem(items, StartupSource::UserRun, L"smtest-tm-user");
    ItemPtr wow = FindItem(items, StartupSource::Machine32Run, L"smtest-tm-wow");
    ItemPtr file = FindItem(items, StartupSource::UserFolder, L"smtest-tm.bat");
    ItemPtr switchedOn = FindItem(items, StartupSource::MachineRun, L"smtest-tm-on");
    ItemPtr once = FindItem(items, StartupSource::UserRunOnce, L"smtest-tm-user");
    ASSERT_TRUE(user && wow && file && switchedOn && once);
    for (const ItemPtr& item : {user, wow, file})
        EXPECT_TRUE(item->Approved().disabled) << ToUtf8(item->GetName());
    // The time comes from the planted approved value.
    EXPECT_EQ(user->Approved().since.dwLowDateTime, 0x11223344u);
    EXPECT_FALSE(switchedOn->Approved().disabled);
    EXPECT_FALSE(once->Approved().disabled);

    const StartupPicture before = TakeStartupPicture();
    manager.SetEnabled(*user, false);
    EXPECT_TRUE(user->IsEnabled()) << "no record on top of Task Manager's switch";
    try {
        manager.SetEnabled(*file, true);
        ADD_FAILURE() << "enabling an entry switched off in Task Manager must fail";
    } catch (const CMessageException& e) {
        EXPECT_NE(e.Message().find(L"Task Manager"), std::wstring::npos);
    }
    EXPECT_EQ(before, TakeStartupPicture());

    // Our own disabling keeps Task Manager's value as it is.
    manager.SetEnabled(*switchedOn, false);
    EXPECT_FALSE(switchedOn->IsEnabled());
    EXPECT_EQ(ReadRegValue(HKLM, std::wstring(kApproved) + L"\\Run", L"smtest-tm-on").data, Bytes(on, sizeof on));
}
