#pragma once
// Test seam over the compaction's system calls: a table of recording
// stand-ins, installed for one test and taken out again when it goes.
// Requests are recorded as text; what each call answers is set per test.
#include "defrag/CompactSystemApi.h"
#include <functional>
#include <string>
#include <vector>

class CompactSystemRecorder {
public:
    CompactSystemRecorder();
    ~CompactSystemRecorder();
    CompactSystemRecorder(const CompactSystemRecorder&) = delete;
    CompactSystemRecorder& operator=(const CompactSystemRecorder&) = delete;

    // "SeBackupPrivilege on" / "... off", in call order.
    std::vector<std::wstring> Privileges;
    // The privilege whose adjusting "succeeds" without assigning it.
    std::wstring UnassignedPrivilege;

    // Files the saves were asked to write, in call order.
    std::vector<std::wstring> Saves;
    // What a save does; by default it writes a copy of compact.hiv.
    std::function<LSTATUS(HKEY key, const std::wstring& file)> Save;

    // "SubKey | new file | old file", in call order, and what they answer.
    std::vector<std::wstring> Replaces;
    std::function<LSTATUS(const std::wstring& subKey)> ReplaceResult;

    // "0x00000012 0x80040001" per restart request.
    std::vector<std::wstring> Restarts;

    // The table in place before this one (the real calls).
    const CompactSystemEntryPoints& Previous() const noexcept { return m_previous; }

private:
    CompactSystemEntryPoints m_previous;
};

// Writes a fixture's bytes to a file (false when it cannot).
bool CopyHiveFixture(const std::wstring& fixture, const std::wstring& file);
