// startup list, disable and enable.
#include "app/StartupManager.h"
#include "base/Text.h"
#include "cli/CliCommands.h"
#include "cli/JsonWriter.h"
#include "base/LoggingExceptions.h"
#include "config/LocalizationKelvane.h"
#include <shlobj.h>

namespace {

using Item = CStartupManager::Item;

// Pairs the ID a user types for enable and disable (source tag, colon, name, and "#n" for repeats)
// with the loaded item it selects.
struct ListedEntry {
    std::wstring id;
    TRefPtr<Item> item;
};

// The tag is both the ID prefix and the JSON "source" value; every source not listed here is
// tagged "Other".
const wchar_t* SourceName(StartupSource source)
{
    switch (source) {
    case StartupSource::UserRun:
        return L"HKCU-Run";
    case StartupSource::UserRunOnce:
        return L"HKCU-RunOnce";
    case StartupSource::MachineRun:
        return L"HKLM-Run";
    case StartupSource::MachineRunOnce:
        return L"HKLM-RunOnce";
    case StartupSource::Machine32Run:
        return L"HKLM32-Run";
    case StartupSource::Machine32RunOnce:
        return L"HKLM32-RunOnce";
    case StartupSource::UserFolder:
        return L"Startup";
    case StartupSource::CommonFolder:
        return L"CommonStartup";
    default:
        return L"Other";
    }
}

// IDs in load order: the second entry of one source and name (a record
// beside a value of the same name, two records) gets "#2", and so on.
std::vector<ListedEntry> ListEntries(CStartupManager& manager)
{
    std::vector<ListedEntry> entries;
    for (TRefPtr<Item>& item : manager.LoadItems()) {
        const std::wstring base = std::wstring(SourceName(item->Source())) + L":" + item->GetName();
        // Counts earlier entries with the same source and a name equal ignoring case. For example,
        // a second HKCU Run "Foo" gets "HKCU-Run:Foo#2" and a third gets "#3", while the first
        // keeps the plain ID.
        int count = 1;
        for (const ListedEntry& earlier : entries)
            if (earlier.item->Source() == item->Source() && EqualsNoCase(earlier.item->GetName(), item->GetName()))
                ++count;
        // Moves the reference out of the loaded list, which is thrown away once the loop ends.
        entries.push_back({count == 1 ? base : base + L"#" + std::to_wstring(count), std::move(item)});
    }
    return entries;
}

// The entry's own enabled flag is checked first. An entry that is still enabled but marked off in
// Task Manager's approval data gets a separate state.
const wchar_t* StateName(const Item& item)
{
    if (!item.IsEnabled())
        return L"disabled";
    return item.Approved().disabled ? L"disabledInTaskManager" : L"enabled";
}

std::wstring IsoTime(const SYSTEMTIME& t)
{
    return FormatText(L"%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// When the entry was switched off: its record's time, or Task Manager's.
std::wstring DisabledAt(const Item& item)
{
    // Entries this program disabled take the time from their record. A year of zero means no time
    // was stored, which gives an empty string.
    if (!item.IsEnabled())
        return item.DisabledAt().wYear != 0 ? IsoTime(item.DisabledAt()) : std::wstring();
    // Task Manager's time is a UTC FILETIME, turned into local time before formatting. An all-zero
    // time means unknown, and a failed conversion also gives an empty string.
    const FILETIME& since = item.Approved().since;
    FILETIME local{};
    SYSTEMTIME t{};
    if (!item.Approved().disabled || (since.dwLowDateTime == 0 && since.dwHighDateTime == 0) ||
        !::FileTimeToLocalFileTime(&since, &local) || !::FileTimeToSystemTime(&local, &t))
        return {};
    return IsoTime(t);
}

// Writes one object with an "entries" array. Every field is always present, so an unknown
// disabledAt is an empty string rather than a missing key.
void WriteJson(const std::vector<ListedEntry>& entries, IOutput& out)
{
    CJsonWriter json;
    json.BeginObject().Key("entries").BeginArray();
    for (const ListedEntry& entry : entries) {
        const Item& item = *entry.item;
        const StartupDetails& details = item.Details();
        json.BeginObject()
            .Member("id", entry.id)
            .Member("name", item.GetName())
            .Member("source", SourceName(item.Source()))
            .Member("location", item.GetLocation())
            .Member("command", item.Command())
            .Member("state", StateName(item))
            .Member("record", item.RecordPath())
            .Member("disabledAt", DisabledAt(item))
            .Member("program", details.program)
            .MemberBool("programExists", details.programExists)
            .Member("company", details.company)
            .Member("description", details.description)
            .EndObject();
    }
    json.EndArray().EndObject();
    out.Write(json.Text() + "\n");
}

void WriteText(const std::vector<ListedEntry>& entries, IOutput& out)
{
    // Only text mode reports an empty list; JSON mode writes an empty array instead.
    if (entries.empty())
        out.Line(L"No program starts at logon.");
    for (const ListedEntry& entry : entries) {
        const Item& item = *entry.item;
        const StartupDetails& details = item.Details();
        std::wstring state = StateName(item);
        // Adds the time to either kind of switched-off state. For example, "disabledInTaskManager"
        // becomes "disabledInTaskManager since " plus the ISO time, and ", program missing" can
        // follow.
        if (!item.IsEnabled() || item.Approved().disabled) {
            const std::wstring since = DisabledAt(item);
            if (!since.empty())
                state += L" since " + since;
        }
        if (!details.programExists)
            state += L", program missing";
        out.Write(ReadableText(entry.id) + "  [" + ToUtf8(state) + "]\n");
        out.Write("    command:  " + ReadableText(item.Command()) + "\n");
        std::wstring program = details.program;
        if (!details.company.empty() || !details.description.empty())
            program += L" (" + Join({details.company, details.description}, L", ") + L")";
        out.Write("    program:  " + ReadableText(program) + "\n");
        out.Write("    location: " + ReadableText(item.GetLocation()) + "\n");
        // The record line appears only for entries that have a record path.
        if (!item.RecordPath().empty())
            out.Write("    record:   " + ReadableText(item.RecordPath()) + "\n");
    }
}

// IDs match ignoring case, and the first match wins.
const ListedEntry* FindEntry(const std::vector<ListedEntry>& entries, const std::wstring& id)
{
    for (const ListedEntry& entry : entries)
        if (EqualsNoCase(entry.id, id))
            return &entry;
    return nullptr;
}

// Serves both startup enable and startup disable. The direction comes from the command, and every
// other non-list command is treated as disable.
int ChangeEntry(const CliRequest& request, CliIo& io)
{
    const bool enable = request.command == CliCommand::StartupEnable;
    // Checks admin rights before anything is loaded, so a refused request changes nothing.
    if (!::IsUserAnAdmin()) {
        io.err.Line(GetText(L"REQUIRE_ADMIN_MSG"));
        return kExitFailure;
    }
    CStartupManager manager;
    // IDs are rebuilt from a fresh load. An ID copied from an earlier list therefore names the
    // same entry only while the entries and their load order are unchanged.
    const std::vector<ListedEntry> entries = ListEntries(manager);
    const ListedEntry* entry = FindEntry(entries, request.name);
    if (!entry) {
        io.err.Write("No startup entry has the ID " + ReadableText(request.name) +
                     " (see KelvaneCmd startup list).\n");
        return kExitFailure;
    }
    Item& item = *entry->item;
    const std::string id = ReadableText(entry->id);
    // Disabling an entry already switched off in Task Manager succeeds without touching it.
    if (!enable && item.IsEnabled() && item.Approved().disabled) {
        io.out.Write(id + " is already switched off in Task Manager; nothing was changed.\n");
        return kExitSuccess;
    }
    // Stops when the item is already in the wanted state. The exception is enable on an item that
    // is enabled but switched off in Task Manager, which still goes on to SetEnabled.
    if (item.IsEnabled() == enable && !(enable && item.Approved().disabled)) {
        io.out.Write(id + (enable ? " is already enabled.\n" : " is already disabled.\n"));
        return kExitSuccess;
    }
    try {
        // Failures arrive as CException and are reported with the ID and a failure exit code.
        manager.SetEnabled(item, enable);
    } catch (const CException& e) {
        io.err.Write(id + (enable ? " could not be enabled: " : " could not be disabled: ") +
                     ReadableText(ExceptionText(e)) + "\n");
        return kExitFailure;
    }
    if (enable)
        io.out.Write("Enabled " + id + ".\n");
    else
        io.out.Write("Disabled " + id + "; its record is " + ReadableText(item.RecordPath()) + ".\n");
    return kExitSuccess;
}

} // namespace

// Any command other than list goes to ChangeEntry. Listing always succeeds, even when no entries
// are found.
int RunStartupCommand(const CliRequest& request, CliIo& io)
{
    if (request.command != CliCommand::StartupList)
        return ChangeEntry(request, io);
    CStartupManager manager;
    const std::vector<ListedEntry> entries = ListEntries(manager);
    if (request.json)
        WriteJson(entries, io.out);
    else
        WriteText(entries, io.out);
    return kExitSuccess;
}
