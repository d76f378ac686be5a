#pragma once
// The scan and repair log: one readable UTF-16 text file per scan in the
// folder "LOGS" of the data folder, written by its own thread so that
// scanning never waits for the disk.
#include "base/Windows.h"
#include <string>
#include <string_view>

// Where scan logs go; set at start-up (the data folder's "LOGS").
void SetScanLogFolder(std::wstring_view folder);
const std::wstring& ScanLogFolder();

// "LOGS_" + "%m_%d_%Y_%H_%M_%S_%p" of the time + ".log"
std::wstring ScanLogFileName(const SYSTEMTIME& time);

// A new file named after the current local time; creates the folder.
bool OpenScanLog();
// Opens the writer on a file (or, with an empty name, the last file opened in
// this run), appending. Reuses a writer that exists. False when no file is open.
bool OpenLogFile(const std::wstring& fileName = {});
bool IsLogOpen();
// The file opened last in this run (empty when none could be opened).
std::wstring LastLogFileName();
// Posts a line to the writer, with CR LF when lineEnd is set.
void WriteLogLine(std::wstring_view text, bool lineEnd = true);
// Ends the writer thread (waiting at most 10 s) and forgets it.
void CloseLog();

// The OS description of the header, from version facts (testable) and for
// this machine (cached).
std::wstring DescribeWindows(DWORD major, DWORD minor, bool workstation, std::wstring_view servicePack, int bits);
const std::wstring& OsDescription();

// Entries; each writes only when the file is open.
void WriteLogHeader(std::wstring_view versionText);
void WriteScanStartEntry();
void WriteCategoryScanStartEntry(std::wstring_view defaultName, std::wstring_view displayName);
// problemText: the problem's number, message, key and message id.
void WriteProblemFoundEntry(std::wstring_view problemText);
void WriteCategoryScanEndEntry(std::wstring_view defaultName, std::wstring_view displayName, int problems);
void WriteRepairStartEntry();
void WriteCategoryRepairStartEntry(std::wstring_view defaultName, std::wstring_view displayName);
void WriteCategoryRepairEndEntry(std::wstring_view defaultName, std::wstring_view displayName, int problems,
                                 int fixed);
void WriteRepairEndEntry(int totalProblems, int totalFixed);
