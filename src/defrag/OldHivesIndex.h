#pragma once
// The index of the OldHives folder: one line per hive whose file the system
// was asked to replace, so the previous file can be found and put back.
// UTF-16LE with a byte-order mark; fields separated by tabs:
// id, local time, hive key, hive file, old hive file.
#include <string>
#include <vector>

struct OldHiveRecord {
    int Id = -1;              // the number in OldHive_<id>.dat
    std::wstring Time;        // "YYYY-MM-DD HH:MM:SS", local time
    std::wstring Key;         // "HKEY_LOCAL_MACHINE\SOFTWARE"
    std::wstring HiveFile;    // the hive's file
    std::wstring OldHiveFile; // where the system keeps the file it replaced
};

// "<folder>\OldHives.txt"
std::wstring OldHivesIndexPath(const std::wstring& oldHivesFolder);
// "<folder>\OldHive_<id>.dat"
std::wstring OldHiveFileName(const std::wstring& oldHivesFolder, int id);

// Every well-formed line, in file order; none when there is no index.
std::vector<OldHiveRecord> ReadOldHivesIndex(const std::wstring& oldHivesFolder);
// Appends a line (the file is made with its byte-order mark when missing).
// Throws CErrorCodeException when it cannot be written.
void AppendOldHivesIndex(const std::wstring& oldHivesFolder, const OldHiveRecord& record);

// A name no file has and no index line names: OldHive files are never
// reused or deleted. Starts at number and leaves it after the name found;
// numbers passed over are spent.
std::wstring TakeOldHiveFileName(const std::wstring& oldHivesFolder, int& number,
                                 const std::vector<OldHiveRecord>& index);
