/*
 * Checks the settings layer against the real registry: key paths are built from a brand name,
 * integer and string reads fall back to a caller default, and the machine and user roots hold
 * separate values. The fixture switches to a test brand and deletes that brand's keys under both
 * roots before and after each test, so every case starts from an empty key. SetRaw and SetText
 * store values directly, without going through the code under test.
 */
#include "config/Settings.h"
#include <gtest/gtest.h>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The brand is switched before anything else so that SettingsKeyPath, and every read or
        // write in the test, resolves under the test brand rather than the normal one.
        SetSettingsBrand(L"KelvaneTestBrand");
        Clean();
    }
    void TearDown() override
    {
        Clean();
        // The default brand is put back only after the test keys are gone, so code that runs later
        // sees the normal key path.
        SetSettingsBrand(L"Velmark");
    }
    static void Clean()
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KelvaneTestBrand");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\KelvaneTestBrand");
    }
    // A failed ASSERT inside a void helper returns from SetRaw only, and the calling test goes on.
    // Values always land under SettingsKeyPath() for the current brand.
    static void SetRaw(HKEY root, const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key;
        ASSERT_EQ(::RegCreateKeyExW(root, SettingsKeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                    nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
        ::RegCloseKey(key);
    }
    static void SetText(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ)
    {
        // The byte count includes the terminating null, so "42" is stored as (2 + 1) * 2 = 6
        // bytes.
        SetRaw(HKEY_LOCAL_MACHINE, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
    }
};

} // namespace

TEST_F(SettingsTest, KeyIsBuiltFromTheBrand)
{
    EXPECT_EQ(SettingsKeyPath(), L"SOFTWARE\\KelvaneTestBrand\\KVREG\\");
}

TEST_F(SettingsTest, IntegersFallBackToTheDefault)
{
    struct Case {
        const wchar_t* stored; // nullptr: value absent
        DWORD type;
        int expected;
    } cases[] = {
        {nullptr, REG_SZ, 77},          // absent
        {L"", REG_SZ, 77},              // empty
        {L"42", REG_SZ, 42},
        {L"-1", REG_SZ, -1},
        {L"abc", REG_SZ, 0},            // the decimal parse yields 0
        {L"12abc", REG_SZ, 12},
        {L"99999999999", REG_SZ, 77},   // outside 32 bits
        {L"2147483647", REG_SZ, 2147483647},
        {L"-2147483649", REG_SZ, 77},
        {L"5", REG_EXPAND_SZ, 5},       // accepted when reading
    };
    for (const Case& c : cases) {
        // The probe is removed first so that no case sees the previous case's value; the absent
        // case depends on this.
        DeleteSetting(HKEY_LOCAL_MACHINE, L"Probe");
        if (c.stored)
            SetText(L"Probe", c.stored, c.type);
        EXPECT_EQ(ReadSettingInt(HKEY_LOCAL_MACHINE, L"Probe", 77), c.expected) << (c.stored ? c.stored : L"(absent)");
    }
    // Other registry types are treated as absent.
    DWORD number = 5;
    SetRaw(HKEY_LOCAL_MACHINE, L"Probe", REG_DWORD, &number, sizeof number);
    EXPECT_EQ(ReadSettingInt(HKEY_LOCAL_MACHINE, L"Probe", 77), 77);
    // The string reader ignores a REG_DWORD in the same way as the integer reader and returns its
    // default.
    EXPECT_EQ(ReadSettingString(nullptr, HKEY_LOCAL_MACHINE, L"Probe", L"dflt"), L"dflt");
}

TEST_F(SettingsTest, WritesReadBackAndDeleteThroughBothRoots)
{
    EXPECT_TRUE(WriteSettingInt(HKEY_LOCAL_MACHINE, L"StartupDelay", 30));
    EXPECT_EQ(ReadSetting(Setting::StartupDelay), 30);
    EXPECT_TRUE(DeleteSetting(HKEY_LOCAL_MACHINE, L"StartupDelay"));
    // Once the machine value is deleted the read gives the built-in default of 180 again.
    EXPECT_EQ(ReadSetting(Setting::StartupDelay), 180);

    EXPECT_TRUE(WriteSetting(Setting::UserStartScan, 1));
    EXPECT_EQ(ReadSettingInt(HKEY_CURRENT_USER, L"StartScan", 0), 1);
    EXPECT_EQ(ReadSetting(Setting::StartScan), 0); // the machine value is separate

    // Language: the user's value wins, the machine's is its default.
    EXPECT_EQ(ReadLanguageCode(), L"EN");
    // Both language writes use the same first argument; the reader first looks at HKCU and then at
    // HKLM.
    WriteSettingString(L"Misc", HKEY_LOCAL_MACHINE, L"Lang", L"DE");
    EXPECT_EQ(ReadLanguageCode(), L"DE");
    WriteSettingString(L"Misc", HKEY_CURRENT_USER, L"Lang", L"FR");
    EXPECT_EQ(ReadLanguageCode(), L"FR");
}
