#pragma once
// Names of the predefined registry roots (full names and abbreviations, in
// both directions), the root segment of textual paths, and the native
// objects behind the roots.
#include "registry/NtRegKey.h"
#include <string>
#include <string_view>

// True for HKEY_CLASSES_ROOT .. HKEY_DYN_DATA and the other values of that
// form (only the top bit and the low three bits set; sign-extended on 64-bit).
bool IsPredefinedRoot(HKEY key) noexcept;

// "HKEY_LOCAL_MACHINE" for HKEY_LOCAL_MACHINE; "" for any other value.
std::wstring RootFullName(HKEY root);
// "HKLM" for HKEY_LOCAL_MACHINE; "" for any other value.
std::wstring RootAbbrev(HKEY root);

// The path's first segment read as a full root name: its abbreviation, or "".
std::wstring RootAbbrevFromPath(std::wstring_view path);
// The path's first segment read as an abbreviation: the full name, or "".
std::wstring RootFullNameFromPath(std::wstring_view path);

// The root named by the path's first segment in either form (any case,
// blanks around it allowed), or nullptr. restOffset receives the index just
// after the separator, or 0 when nothing follows the root segment.
HKEY ParseRoot(std::wstring_view path, size_t& restOffset);

// The native object path of a root ("\Registry\Machine", ...); "" for a root
// without one (performance data, dynamic data, any other value). For the
// current user the process token's user SID is read; when it cannot be read
// this throws CErrorCodeException (the Win32 error) rather than name another
// user's hive.
std::wstring RootNativePath(HKEY root);

// Opens a root's native object with full access (0xF003F); an empty key for
// a root without one. Throws CErrorCodeException (NT status) when the open
// fails.
CNtRegKey OpenRootKey(HKEY root);
