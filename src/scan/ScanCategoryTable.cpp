/*
 * Holds a fixed description of each scan category, indexed by category id, and one process-wide
 * row per category with its display name, English name and tick. The rows start with English names
 * and every category ticked. InitScanCategoryTable replaces the display names through the given
 * localizer and reads each tick from the machine settings. SetCategorySelected changes one tick
 * and saves it under the same English name, so the next Init reads it back.
 */
#include "scan/ScanCategoryTable.h"
#include "config/Settings.h"

namespace {

// Entry order must follow the category ids, since every lookup indexes by id; EnglishName also
// names the saved setting, so changing it loses the stored tick.
const ScanCategoryInfo kCategories[kProblemCategoryCount] = {
    {L"COMACTIVEX", 103, L"Com/ActiveX Entries", L"Interface Scanner"},
    {L"UNINSTALL", 104, L"Uninstall Entries", L"Uninstall Scanner"},
    {L"FONTS", 105, L"Font Entries", L"Font Scanner"},
    {L"SHAREDDLLS", 106, L"Shared DLLS", L"Shared DLLs Scanner"},
    {L"APPPATHS", 108, L"Application Paths", L"App Paths Scanner"},
    {L"HELPINFO", 110, L"Help Files Information", L"Help File Scanner"},
    {L"WINSTARTUPS", 112, L"Windows Startup Items", L"Startups Scanner"},
    {L"FILEPATHREFS", 113, L"File/Path References", L"File Path Ref Scanner"},
    {L"PRGSHORTCUTS", 115, L"Program Shortcuts", L"Shortcut Scanner"},
    {L"EMPTYKEYS", 117, L"Empty Registry Keys", L"Empty Key Scanner"},
    {L"FILEASSOCIAS", 119, L"File Associations", L"ProgId Scanner"},
    {L"SHAREDFOLDERS", 121, L"Shared Folders", L"Shared Folders Scanner"},
    {L"INVALIDKEYS", 123, L"Invalid Class Keys", L"Invalid Class Key Scanner"},
    {L"SOUNDAPPS", 125, L"Sound & App Events", L"Sound App Events Scanner"},
    {L"CLSTYPLIBS", 127, L"CLSID/TypeLib/Interface Entries", L"TypeLib Scanner"},
};

ScanCategoryRows MakeDefaultRows()
{
    ScanCategoryRows rows;
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        rows[c].DisplayName = kCategories[c].EnglishName;
        rows[c].DefaultName = kCategories[c].EnglishName;
    }
    return rows;
}

ScanCategoryRows& Rows()
{
    // Built on first use, so a reader that runs before InitScanCategoryTable still sees a full
    // table.
    static ScanCategoryRows rows = MakeDefaultRows();
    return rows;
}

} // namespace

const ScanCategoryInfo& ScanCategoryStatic(int category)
{
    return kCategories[category];
}

const ScanCategoryRows& ScanCategoryTable()
{
    return Rows();
}

void InitScanCategoryTable(const std::function<std::wstring(const wchar_t* key)>& localize)
{
    ScanCategoryRows& rows = Rows();
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        rows[c].DisplayName = localize(kCategories[c].LocalizationKey);
        rows[c].DefaultName = kCategories[c].EnglishName;
        // Reads the tick saved by SetCategorySelected; a missing setting gives 1, which means
        // ticked.
        rows[c].Selected = ReadSettingInt(HKEY_LOCAL_MACHINE, kCategories[c].EnglishName, 1);
    }
}

void SetCategorySelected(int category, bool selected)
{
    Rows()[category].Selected = selected ? 1 : 0;
    WriteSettingInt(HKEY_LOCAL_MACHINE, kCategories[category].EnglishName, selected ? 1 : 0);
}
