/*
 * Tests CNtRegPath, which splits a textual registry path into root, parent and leaf and opens the
 * root's native key at construction when the root has one. OpenKey and CreateKey then open or
 * create the full path, and the free KeyExists and ValueExists helpers are covered too. A failed
 * open or create throws a CErrorCodeException carrying the NTSTATUS.
 */
#include "registry/NtRegPath.h"
#include "registry/NtRegValue.h"
#include "base/LoggingExceptions.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>

TEST(NtRegPath, SplitsIntoRootParentAndLeaf)
{
    // Surrounding spaces and a leading backslash are dropped, and RootText keeps the root as
    // written, inner spaces and separator included. A root-only path has an empty relative path
    // and uses the root text as its leaf. A doubled separator before the leaf collapses to one in
    // RelativePath. A path with no known root has a null root and an empty abbreviation.
    struct Case {
        const wchar_t* path;
        HKEY root;
        const wchar_t* rootText;
        const wchar_t* parent;
        const wchar_t* leaf;
        const wchar_t* relative;
        const wchar_t* abbrev;
    } cases[] = {
        {L"HKEY_LOCAL_MACHINE\\Software\\Vendor\\Product", HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE\\",
         L"Software\\Vendor", L"Product", L"Software\\Vendor\\Product", L"HKLM"},
        {L" \\HKLM\\Software\\ ", HKEY_LOCAL_MACHINE, L"HKLM\\", L"", L"Software", L"Software", L"HKLM"},
        {L"hkcu\\ Software \\\\Vendor\\\\Product\\\\", HKEY_CURRENT_USER, L"hkcu\\", L"Software \\\\Vendor",
         L"Product", L"Software \\\\Vendor\\Product", L"HKCU"},
        {L"  HKEY_CURRENT_USER  \\Software\\x", HKEY_CURRENT_USER, L"HKEY_CURRENT_USER  \\", L"Software", L"x",
         L"Software\\x", L"HKCU"},
        {L"HKLM", HKEY_LOCAL_MACHINE, L"HKLM", L"", L"HKLM", L"", L"HKLM"},
        {L"HKLM\\", HKEY_LOCAL_MACHINE, L"HKLM", L"", L"HKLM", L"", L"HKLM"},
        {L"HKPD\\Counter", HKEY_PERFORMANCE_DATA, L"HKPD\\", L"", L"Counter", L"Counter", L"HKPD"},
        {L"Software\\Vendor", nullptr, L"", L"Software", L"Vendor", L"Software\\Vendor", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CNtRegPath p(c.path);
        EXPECT_EQ(p.RootValue(), c.root);
        EXPECT_EQ(p.RootText(), c.rootText);
        EXPECT_EQ(p.ParentPath(), c.parent);
        EXPECT_EQ(p.LeafName(), c.leaf);
        EXPECT_EQ(p.RelativePath(), c.relative);
        EXPECT_EQ(p.RootAbbrev(), c.abbrev);
        // No access mask is passed here, and every case reports KEY_ALL_ACCESS.
        EXPECT_EQ(p.Access(), static_cast<ACCESS_MASK>(KEY_ALL_ACCESS));
        EXPECT_EQ(p.IsRootOnly(), std::wstring_view(c.relative).empty());
        // The root is open at once when it has a native object.
        bool native = c.root && c.root != HKEY_PERFORMANCE_DATA;
        EXPECT_EQ(static_cast<bool>(p.Root()), native);
    }
}

TEST(NtRegPath, OpensAndCreatesKeys)
{
    ScratchKey scratch(L"NtRegPath");
    scratch.SetString(L"Existing", L"Name", L"value");
    std::wstring base = scratch.FullPath();

    CNtRegKey key;
    CNtRegPath(base + L"\\Existing").OpenKey(key);
    std::wstring text;
    EXPECT_EQ(key.GetString(L"Name", text, false), STATUS_SUCCESS);
    EXPECT_EQ(text, L"value");

    // CreateKey returns true only when it made the key; the second call, spelled in a different
    // case, finds the key already there.
    EXPECT_TRUE(CNtRegPath(base + L"\\New").CreateKey(key));
    EXPECT_FALSE(CNtRegPath(base + L"\\new").CreateKey(key));
    EXPECT_TRUE(KeyExists(base + L"\\New"));

    try {
        // OpenKey throws instead of returning a status; CreateKey throws too, so missing parents
        // are not created on the way.
        CNtRegPath(base + L"\\Missing\\Child").OpenKey(key);
        FAIL() << "no exception";
    } catch (const CErrorCodeException& e) {
        EXPECT_EQ(e.Code(), static_cast<DWORD>(STATUS_OBJECT_NAME_NOT_FOUND));
        EXPECT_EQ(e.Kind(), ERRKIND_NTSTATUS);
    }
    EXPECT_THROW(CNtRegPath(base + L"\\Missing\\Child").CreateKey(key), CErrorCodeException);
}

TEST(NtRegPath, RootOnlyPathsNameTheRootItself)
{
    // Three spellings of the bare root, with and without trailing separators and spaces, all open
    // the root key itself, and Software opens beneath it.
    for (const wchar_t* path : {L"HKLM", L"HKEY_LOCAL_MACHINE\\", L" hklm \\\\"}) {
        SCOPED_TRACE(path);
        CNtRegKey key;
        CNtRegPath(path).OpenKey(key);
        CNtRegKey software;
        EXPECT_EQ(software.OpenSubKey(key.Handle(), L"Software", KEY_READ), STATUS_SUCCESS);
        EXPECT_TRUE(KeyExists(path));
    }
}

TEST(NtRegPath, NothingOpensBelowARootWithoutNativeObject)
{
    CNtRegKey key;
    // HKPD has no native object, so nothing beneath it opens; KeyExists answers false for it, and
    // for a path with no root, instead of throwing.
    EXPECT_THROW(CNtRegPath(L"HKPD\\Counter").OpenKey(key), CErrorCodeException);
    EXPECT_FALSE(KeyExists(L"HKEY_PERFORMANCE_DATA\\Counter"));
    EXPECT_FALSE(KeyExists(L"NoRoot\\Software"));
}

TEST(NtRegPath, KeyAndValueExistInAnySpellingOfTheRoot)
{
    ScratchKey scratch(L"NtRegPathExists");
    scratch.SetString(L"", L"Name", L"value");
    scratch.SetString(L"", L"", L"default");
    std::wstring sub = scratch.SubPath();
    // Every spelling of the root (full or short form, any case, padded with spaces) reaches the
    // same scratch key. ValueExists finds the default value by its empty name, and a missing key
    // makes ValueExists false rather than throwing.
    for (std::wstring root : {L"HKEY_CURRENT_USER", L"HKCU", L"hkcu", L"  HKEY_CURRENT_USER "}) {
        std::wstring path = root + L"\\" + sub;
        SCOPED_TRACE(path);
        CNtRegKey key;
        EXPECT_TRUE(KeyExists(path, &key));
        EXPECT_TRUE(key);
        EXPECT_TRUE(ValueExists(path, L"Name"));
        EXPECT_TRUE(ValueExists(path, L""));
        EXPECT_FALSE(ValueExists(path, L"Other"));
        EXPECT_FALSE(KeyExists(path + L"\\Missing"));
        EXPECT_FALSE(ValueExists(path + L"\\Missing", L"Name"));
    }
}
