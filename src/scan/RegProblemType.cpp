/*
 * Turns a structured problem code into the names of its parts and gives each problem category a
 * short display name. DescribeProblemCode splits the code into bit fields and checks each against
 * fixed name tables. It fills ProblemCodeParts only when every part is known, and Find does the
 * table lookups.
 */
#include "scan/RegProblemType.h"
#include "scan/ScanCategoryTable.h"

namespace {

struct Named {
    uint32_t code;
    const wchar_t* name;
};

// Field names under a sub-structure. The key holds the sub-structure in its high byte and the
// field in its low byte, and the same table serves every structure: ShellEx Key's field 0x01 is
// 0x0201.
const Named kSubStructureFields[] = {
    {0x0101, L"Verb"},
    {0x0102, L"Command"},
    {0x0103, L"DelegateExecute"},
    {0x0201, L"ContextMenuHandlers"},
    {0x0202, L"PropertySheetHandlers"},
    {0x0203, L"ExtFolderViews"},
    {0x0204, L"CopyHookHandlers"},
    {0x0205, L"DragDropHandlers"},
    {0x0206, L"FolderExtensions"},
    {0x0207, L"ColumnHandlers"},
    {0x0208, L"PropertyHandler"},
    {0x0209, L"IconHandler"},
    {0x020A, L"DropHandler"},
    {0x020B, L"StorageHandler"},
    {0x0281, L"ContextMenuHandlers Entry"},
    {0x0282, L"PropertySheetHandlers Entry"},
    {0x0283, L"ExtFolderViews Entry"},
    {0x0284, L"CopyHookHandlers Entry"},
    {0x0285, L"DragDropHandlers Entry"},
    {0x0286, L"FolderExtensions Entry"},
    {0x0287, L"ColumnHandlers Entry"},
};

// Field names directly under a structure, keyed by the whole code with its low byte cleared, so
// structure and field must match as a pair.
const Named kStructureFields[] = {
    {0x01000100, L"CurVer"},           {0x01000200, L"CLSID"},
    {0x01000300, L"DefaultIcon"},      {0x03000100, L"Version"},
    {0x03000200, L"LCID"},             {0x03000300, L"Platform"},
    {0x04000100, L"TypeLib"},          {0x04000200, L"Proxy Stub CLSID"},
    {0x04000300, L"Base Interface"},   {0x05000100, L"Inproc Server"},
    {0x05000200, L"Inproc Server32"},  {0x05000300, L"Local Server"},
    {0x05000400, L"Local Server32"},   {0x05000500, L"Auto Convert To"},
    {0x05000600, L"Auto Treat As"},    {0x05000700, L"Treat As"},
    {0x05000800, L"TypeLib"},          {0x05000900, L"AppID"},
    {0x05000A00, L"ProgId"},           {0x05000B00, L"Interface"},
    {0x05000C00, L"Default Icon"},     {0x05000D00, L"Inproc Handler"},
    {0x05000E00, L"Inproc Handler32"}, {0x05000F00, L"Persistent Handler"},
    {0x05001000, L"Toolbox Bitmap32"}, {0x83000100, L"Font"},
    {0x84000100, L"DLL"},              {0x85000100, L"AppPath"},
    {0x87000100, L"RunKey"},           {0x89000100, L"LNK"},
    {0x8C000100, L"Share"},            {0x8E000100, L"AppEvent"},
};

const wchar_t* const kStructures[] = {L"ProgId", L"FileExt", L"TypeLib", L"Interface", L"CLSID"};
const wchar_t* const kSubStructures[] = {L"Shell Key", L"ShellEx Key", L"ShellNew Key"};
const wchar_t* const kStatuses[] = {L"EMPTY", L"REF_NOT_FOUND", L"REF_INVALID", L"IS_INVALID"};

// Indexed by category id; CategoryShortName checks the range before reading.
const wchar_t* const kShortNames[kProblemCategoryCount] = {
    L"COM/ActiveX", L"Uninstall",           L"Font",          L"Shared DLLs",       L"App Path",
    L"Help Files",  L"Startup",             L"File Path Reference", L"Shortcuts",   L"Empty Keys",
    L"File Associations", L"Shared Folders", L"Invalid Class Keys", L"Sound App Events",
    L"CLSID TypeLib Entries",
};

// Linear search that returns the name of the first entry with the code, or null when none matches.
template <size_t N>
const wchar_t* Find(const Named (&table)[N], uint32_t code)
{
    for (const Named& entry : table)
        if (entry.code == code)
            return entry.name;
    return nullptr;
}

} // namespace

bool DescribeProblemCode(REGPROBLEM_TYPE_NEW code, ProblemCodeParts& parts)
{
    // Bits 0 to 3, the object kind included, are never read, so codes that differ only there are
    // described alike.
    const uint32_t structure = code >> 24;
    const uint32_t subStructure = (code >> 16) & 0xFF;
    const uint32_t field = (code >> 8) & 0xFF;
    const uint32_t status = code & 0xF0;
    // Zero, a sub-structure above ShellNewKey or a status above IS_INVALID is rejected before
    // anything is looked up, and parts is left untouched.
    if (code == 0 || subStructure > 3 || status > ProblemCode::IS_INVALID)
        return false;

    std::wstring structureName;
    // Structures 0x01 to 0x05 are the fixed COM ones; 0x81 onward name a scan category by offset,
    // as CategoryStructure builds them, so 0x83 takes category 2's display name.
    if (structure >= 0x01 && structure <= 0x05)
        structureName = kStructures[structure - 1];
    else if (structure >= 0x81 && structure <= 0x8F)
        structureName = ScanCategoryTable()[structure - 0x81].DisplayName;
    else
        return false;

    const wchar_t* fieldName = nullptr;
    // A zero field byte means no field; any other field must be found. Example: 0x05000210 gives
    // structure 0x05, no sub-structure, field 0x02 and status 0x10; the lookup on 0x05000200 gives
    // "Inproc Server32", so the parts become CLSID, Inproc Server32 and REF_NOT_FOUND_F.
    if (field != 0) {
        fieldName = subStructure ? Find(kSubStructureFields, (code >> 8) & 0xFFFF)
                                 : Find(kStructureFields, code & 0xFFFFFF00);
        if (!fieldName)
            return false;
    }
    // A sub-structure's name replaces the structure's. The structure is still checked above, so an
    // unknown structure fails even under a sub-structure.
    parts.structureType = subStructure ? kSubStructures[subStructure - 1] : structureName;
    parts.field = fieldName ? fieldName : L"";
    // The status is a multiple of 16 from 0 to 0x30, so shifting by four gives the index 0 to 3.
    parts.keySuffix = kStatuses[status >> 4];
    if (fieldName)
        parts.keySuffix += L"_F";
    return true;
}

const wchar_t* CategoryShortName(int category)
{
    return category >= 0 && category < kProblemCategoryCount ? kShortNames[category] : L"Unknown";
}
