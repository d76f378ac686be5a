/*
 * Tests applying .reg records in their file order. The test parses text that deletes keys,
 * recreates a key under a deleted one, and deletes and sets values. FindUnrestoredEntries lists
 * what has not yet taken effect; after ApplyRegFileRecords nothing is left on that list.
 */
#include "backup/RegFileApply.h"
#include "backup/RegFileReader.h"
#include "base/Text.h"
#include "registry/NtRegPath.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>

TEST(RegFileApply, RecordsTakeEffectInTheirOrder)
{
    ScratchKey scratch(L"RegFileApply");
    scratch.SetString(L"Gone\\Child", L"v", L"x");
    scratch.SetString(L"Reborn\\Old", L"v", L"x");
    scratch.SetString(L"Keep", L"drop", L"x");
    const std::wstring root = scratch.FullPath();
    // Reborn is deleted before Reborn\New is created, so the old subkey goes and the new one
    // stays. The @ line sets the default value of Keep.
    const std::wstring text = L"Windows Registry Editor Version 5.00\r\n"
                              L"\r\n[-" + root + L"\\Gone]\r\n"
                              L"\r\n[-" + root + L"\\Reborn]\r\n"
                              L"\r\n[" + root + L"\\Reborn\\New]\r\n\"n\"=hex(4):   01,00,00,00\r\n"
                              L"\r\n[" + root + L"\\Keep]\r\n\"drop\"=-\r\n@=hex(1):   61,00\r\n";
    const auto records = CRegFileReader::Parse(text);
    // The entries come in sorted text order, not file order. The default value appears as [], and
    // pending deletions carry " (not removed)".
    EXPECT_EQ(FindUnrestoredEntries(records),
              (std::vector<std::wstring>{L"RegKey:" + root + L"\\Gone (not removed)",
                                         L"RegValue:" + root + L"\\Keep\\[]",
                                         L"RegValue:" + root + L"\\Keep\\[drop] (not removed)",
                                         L"RegKey:" + root + L"\\Reborn\\New",
                                         L"RegValue:" + root + L"\\Reborn\\New\\[n]"}));
    ApplyRegFileRecords(records, GetNullBatch().get());
    // Applying the records clears the whole list.
    EXPECT_TRUE(FindUnrestoredEntries(records).empty());
    EXPECT_FALSE(KeyExists(root + L"\\Gone"));
    EXPECT_FALSE(KeyExists(root + L"\\Reborn\\Old"));
    EXPECT_TRUE(ValueExists(root + L"\\Reborn\\New", L"n"));
    EXPECT_FALSE(ValueExists(root + L"\\Keep", L"drop"));
}
