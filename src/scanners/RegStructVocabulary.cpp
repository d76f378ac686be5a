/*
 * Holds the name tables the validators use to classify registration entries, and the lookups that
 * turn an upper-case entry name into its table position. For ProgId and shellex entries, that
 * position also gives a rule, a kind and a code field. Comparisons are exact, so callers must pass
 * upper-case names; a name not found gives kNotInVocabulary. The validators compare positions with
 * their CLSID_..., IFACE_... and rule constants, so those constants must follow table order.
 * Besides the tables, the file checks the shape of type library version and locale key names and
 * of braced GUID text.
 */
#include "scanners/RegStructVocabulary.h"
#include "registry/ItSubCtrl.h"
#include <iterator>

namespace {

// The first ten names carry rules, in field order. ClsidEntryCode uses position + 1 as the field,
// so INPROCSERVER gives 0x100 and PROGID, at position 9, gives 0xA00. Names after them are only
// known.
constexpr std::wstring_view kClsidEntries[] = {
    // With a rule, in field order
    L"INPROCSERVER", L"INPROCSERVER32", L"LOCALSERVER", L"LOCALSERVER32", L"AUTOCONVERTTO", L"AUTOTREATAS",
    L"TREATAS", L"TYPELIB", L"APPID", L"PROGID",
    // Known without a rule
    L"INTERFACE", L"DEFAULTICON", L"INPROCHANDLER", L"INPROCHANDLER32", L"PERSISTENTHANDLER", L"TOOLBOXBITMAP32",
    L"ALIASES", L"AUXUSERTYPE", L"BROWSEINPLACE", L"CONTAINERS", L"CONTROL", L"CONVERSION", L"DATAFORMATS",
    L"DEFAULTEXTENSION", L"DOCOBJECT", L"DTSINFO", L"ELEVATION", L"EXTENDEDERRORS", L"HTMLCONTROL",
    L"IMPLEMENTED CATEGORIES", L"IMPLEMENTEDCATEGORIES", L"INSERTABLE", L"INSTANCE", L"LCID", L"LOCALSERVICE",
    L"MERGEDFOLDER", L"MISCSTATUS", L"NOTINSERTABLE", L"OFFICECOMPLIANT", L"OLE DB ENUMERATOR",
    L"OLE DB PROVIDER", L"OLE1CLASS", L"OLESCRIPT", L"OVERRIDEFILESYSTEMPROPERTIES", L"PERSISTENTADDINSREGISTERED",
    L"PRINTABLE", L"PRIORITY", L"PROGRAMMABLE", L"PROPERTIES", L"RTFCLASSNAME", L"SERVER", L"SERVEREXECUTABLE",
    L"SHELL", L"SHELLEX", L"SHELLFOLDER", L"SHELLNEW", L"SUPPORTEDPROTOCOLS", L"THREADINGMODEL", L"VERB",
    L"VERSION", L"VERSIONINDEPENDENTPROGID", L"VIRTUALSERVEROBJECTS",
};
// Keeps the table's length in step with kClsidEntryCount.
static_assert(std::size(kClsidEntries) == kClsidEntryCount);

struct ProgIdEntry {
    std::wstring_view name;
    EProgIdRule rule;
};
// The "" entry matches a key's default value, whose upper name is empty. The rule column decides
// how ProgIdKey treats each name.
constexpr ProgIdEntry kProgIdEntries[] = {
    {L"", PROGID_KNOWN},
    {L"CURVER", PROGID_CURVER},
    {L"CLSID", PROGID_CLSID},
    {L"SHELL", PROGID_SHELL},
    {L"SHELLEX", PROGID_SHELLEX},
    {L"SHELLNEW", PROGID_SHELLNEW},
    {L"DEFAULTICON", PROGID_DEFAULTICON},
    {L"FRIENDLYTYPENAME", PROGID_KNOWN},
    {L"URL PROTOCOL", PROGID_KNOWN},
    {L"PROTOCOL", PROGID_KNOWN},
    {L"INSERTABLE", PROGID_KNOWN},
    {L"NOTINSERTABLE", PROGID_KNOWN},
    {L"NOOPEN", PROGID_KNOWN},
    {L"ALWAYSSHOWEXT", PROGID_KNOWN},
    {L"NEVERSHOWEXT", PROGID_KNOWN},
    {L"ISSHORTCUT", PROGID_KNOWN},
    {L"BROWSEINPLACE", PROGID_KNOWN},
    {L"DOCOBJECT", PROGID_TOLERATED},
    {L"DEFAULTEXTENSION", PROGID_KNOWN},
    {L"APPUSERMODELID", PROGID_TOLERATED},
    {L"SHELLFOLDER", PROGID_TOLERATED},
    {L"SOURCE FILTER", PROGID_TOLERATED},
    {L"XML HANDLER", PROGID_TOLERATED},
    {L"PREVIEWDETAILS", PROGID_KNOWN},
    {L"TILEINFO", PROGID_KNOWN},
    {L"FULLDETAILS", PROGID_KNOWN},
    {L"CONTENT TYPE", PROGID_KNOWN},
    {L"INFOTIP", PROGID_KNOWN},
    {L"PREVIEWTITLE", PROGID_KNOWN},
    {L"OLESCRIPT", PROGID_TOLERATED},
    {L"SCRIPTHOSTENCODE", PROGID_TOLERATED},
    {L"SCRIPTENGINE", PROGID_TOLERATED},
    {L"OPENWITHLIST", PROGID_TOLERATED},
    {L"HTML HANDLER", PROGID_TOLERATED},
};
static_assert(std::size(kProgIdEntries) == kProgIdEntryCount);

struct ShellExEntry {
    std::wstring_view name;
    EShellExKind kind;
    int field;
};
// The field column goes into the second byte of shellex problem codes: 0x01 to 0x07 for
// collections, 0x08 to 0x0B for single handlers, and 0 for known names, which are never coded.
constexpr ShellExEntry kShellExEntries[] = {
    {L"CONTEXTMENUHANDLERS", SHELLEX_COLLECTION, 0x01},
    {L"PROPERTYSHEETHANDLERS", SHELLEX_COLLECTION, 0x02},
    {L"EXTSHELLFOLDERVIEWS", SHELLEX_COLLECTION, 0x03},
    {L"COPYHOOKHANDLERS", SHELLEX_COLLECTION, 0x04},
    {L"DRAGDROPHANDLERS", SHELLEX_COLLECTION, 0x05},
    {L"FOLDEREXTENSIONS", SHELLEX_COLLECTION, 0x06},
    {L"COLUMNHANDLERS", SHELLEX_COLLECTION, 0x07},
    {L"PROPERTYHANDLER", SHELLEX_SINGLE, 0x08},
    {L"ICONHANDLER", SHELLEX_SINGLE, 0x09},
    {L"DROPHANDLER", SHELLEX_SINGLE, 0x0A},
    {L"STORAGEHANDLER", SHELLEX_SINGLE, 0x0B},
    {L"MAYCHANGEDEFAULTMENU", SHELLEX_KNOWN, 0},
    {L"{3D1975AF-0FC3-463D-8965-4DC6B5A840F4}", SHELLEX_KNOWN, 0},
};
static_assert(std::size(kShellExEntries) == kShellExEntryCount);

// There is no count check here, so the order must match the IFACE_ constants by hand.
constexpr std::wstring_view kInterfaceEntries[] = {
    L"PROXYSTUBCLSID", L"PROXYSTUBCLSID32", L"BASEINTERFACE", L"NUMMETHODS", L"TYPELIB",
};

// A linear scan that returns the first exact match.
template <class Table, class Name>
int Find(const Table& table, std::wstring_view upperName, Name name) noexcept
{
    for (size_t i = 0; i < std::size(table); ++i)
        if (name(table[i]) == upperName)
            return static_cast<int>(i);
    return kNotInVocabulary;
}

// Accepts ASCII hex digits of either case only.
bool IsHexDigit(wchar_t c) noexcept
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

} // namespace

int FindClsidEntry(std::wstring_view upperName) noexcept
{
    return Find(kClsidEntries, upperName, [](std::wstring_view n) { return n; });
}

int FindProgIdEntry(std::wstring_view upperName) noexcept
{
    return Find(kProgIdEntries, upperName, [](const ProgIdEntry& e) { return e.name; });
}

EProgIdRule ProgIdRule(int position) noexcept
{
    return kProgIdEntries[position].rule;
}

int FindShellExEntry(std::wstring_view upperName) noexcept
{
    return Find(kShellExEntries, upperName, [](const ShellExEntry& e) { return e.name; });
}

EShellExKind ShellExKind(int position) noexcept
{
    return kShellExEntries[position].kind;
}

int ShellExCodeField(int position) noexcept
{
    return kShellExEntries[position].field;
}

int FindInterfaceEntry(std::wstring_view upperName) noexcept
{
    return Find(kInterfaceEntries, upperName, [](std::wstring_view n) { return n; });
}

bool IsTypeLibVersionInfoName(std::wstring_view upperName) noexcept
{
    return upperName == L"FLAGS" || upperName == L"HELPDIR";
}

bool IsTypeLibPlatformName(std::wstring_view upperName) noexcept
{
    return upperName == L"WIN16" || upperName == L"WIN32" || upperName == L"WIN64";
}

// "1.0" and "2.a" pass. "1.0.0" fails at the second dot, and "1.g" fails at the non-hex character.
bool IsTypeLibVersionName(std::wstring_view name) noexcept
{
    int dots = 0;
    for (wchar_t c : name) {
        if (c == L'.') {
            if (++dots > 1)
                return false;
        } else if (!IsHexDigit(c)) {
            return false;
        }
    }
    return true;
}

// One to four hex digits with no leading zero unless the name is "0" alone: "409" passes, "0409"
// fails and "10000" is too long.
bool IsTypeLibLcidName(std::wstring_view name) noexcept
{
    if (name.empty() || name.size() > 4)
        return false;
    if (name[0] == L'0' && name.size() > 1)
        return false;
    for (wchar_t c : name)
        if (!IsHexDigit(c))
            return false;
    return true;
}

bool IsGuidText(std::wstring_view text) noexcept
{
    return CItSubCtrlGuid::IsBracedGuid(text);
}
