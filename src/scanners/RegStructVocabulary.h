#pragma once
// The names the COM validators know in each kind of registration key, with
// the rule each one is checked by. Names are compared in upper case; the
// empty name is the key's default value. A name's position in its table is
// the field number used in problem codes.
#include <string_view>

constexpr int kNotInVocabulary = -1;

// Subkeys of a class (CLSID) registration.
enum EClsidEntry : int {
    CLSID_INPROCSERVER = 0,
    CLSID_INPROCSERVER32,
    CLSID_LOCALSERVER,
    CLSID_LOCALSERVER32,
    CLSID_AUTOCONVERTTO,
    CLSID_AUTOTREATAS,
    CLSID_TREATAS,
    CLSID_TYPELIB,
    CLSID_APPID,
    CLSID_PROGID,
    CLSID_FIRST_WITHOUT_RULE, // this and every later name is known without a rule
};
constexpr int kClsidEntryCount = 62;
// Position in the class table, or kNotInVocabulary.
int FindClsidEntry(std::wstring_view upperName) noexcept;

// Entries (values or subkeys) of a ProgId registration, by their rule.
enum EProgIdRule : int {
    PROGID_KNOWN,
    PROGID_TOLERATED, // goes the way of a name outside the table
    PROGID_CURVER,
    PROGID_CLSID,
    PROGID_SHELL,
    PROGID_SHELLEX,
    PROGID_SHELLNEW,
    PROGID_DEFAULTICON,
};
constexpr int kProgIdEntryCount = 34;
int FindProgIdEntry(std::wstring_view upperName) noexcept;
EProgIdRule ProgIdRule(int position) noexcept;

// Subkeys of a "shellex" key.
enum EShellExKind : int {
    SHELLEX_COLLECTION, // subkeys each name one handler
    SHELLEX_SINGLE,     // the default value names the handler
    SHELLEX_KNOWN,
};
constexpr int kShellExEntryCount = 13;
int FindShellExEntry(std::wstring_view upperName) noexcept;
EShellExKind ShellExKind(int position) noexcept;
// The code field of a handler kind (1 to 0x0B); 0 for the known names.
int ShellExCodeField(int position) noexcept;
// The code field of a GUID-named handler that is not in the table.
constexpr int kShellExGuidHandlerField = 0x0E;

// Subkeys of an interface registration.
enum EInterfaceEntry : int {
    IFACE_PROXYSTUBCLSID = 0,
    IFACE_PROXYSTUBCLSID32,
    IFACE_BASEINTERFACE,
    IFACE_NUMMETHODS,
    IFACE_TYPELIB,
};
int FindInterfaceEntry(std::wstring_view upperName) noexcept;

// Type library levels: the subkeys of a version and of a locale.
bool IsTypeLibVersionInfoName(std::wstring_view upperName) noexcept; // FLAGS, HELPDIR
bool IsTypeLibPlatformName(std::wstring_view upperName) noexcept;    // WIN16, WIN32, WIN64

// A type library version key name: "major.minor" with hexadecimal digits
// (the form type library registration writes), at most one '.'; the empty
// name passes.
bool IsTypeLibVersionName(std::wstring_view name) noexcept;
// A locale id key name: one to four hexadecimal digits without a leading
// '0' unless the name is "0".
bool IsTypeLibLcidName(std::wstring_view name) noexcept;

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
bool IsGuidText(std::wstring_view text) noexcept;
