#pragma once
// Helpers of the COM scanner tests: registrations planted in the prefix's
// classes (machine or current user) and removed again, runs of the
// validators on one planted registration, and a count of the keys opened.
#include "common/ScannerHarness.h"
#include "common/Scratch.h"
#include "scanners/RegStructValidators.h"
#include <string>
#include <vector>

// A braced GUID of the tests' own ("{4B5E1A00-...-0000000000nn}").
std::wstring TestGuid(int n);

// Keys planted below Software\Classes of HKLM or HKCU. Every registration
// touched (CLSID\{x}, Interface\{x}, TypeLib\{x}, or a top-level name) is
// removed when the object goes, and before it is first written; so are the
// containers planting had to make.
class PlantedClasses {
public:
    PlantedClasses() = default;
    ~PlantedClasses();
    PlantedClasses(const PlantedClasses&) = delete;
    PlantedClasses& operator=(const PlantedClasses&) = delete;

    void Key(HKEY root, const std::wstring& relPath);
    void Str(HKEY root, const std::wstring& relPath, const std::wstring& name, const std::wstring& value,
             DWORD type = REG_SZ);
    void Raw(HKEY root, const std::wstring& relPath, const std::wstring& name, DWORD type, const void* data,
             DWORD size);

private:
    struct Registration {
        HKEY root;
        std::wstring path;
    };
    UniqueRegKey Create(HKEY root, const std::wstring& relPath);
    // Remembers the containers (Software\Classes, ...\CLSID) not there yet.
    void NoteContainers(HKEY root, const std::wstring& registration);
    std::vector<Registration> m_planted;
    std::vector<Registration> m_containers; // paths below the root
};

// "HKEY_LOCAL_MACHINE\Software\Classes\<relPath>" (or the current user's).
std::wstring ClassesPath(HKEY root, const std::wstring& relPath);

// A validation of one planted registration.
struct Validation {
    ERegStructStatus status = RSS_NOT_FOUND;
    std::vector<ReportedProblem> problems;
    std::vector<std::wstring> repairs; // what each problem's resolver removes
};
enum class Structure { Clsid, ProgId, Interface, TypeLib };
Validation Validate(CRegStructValidators& validators, Structure structure, HKEY root, const std::wstring& relPath);

// Counts the NtOpenKey calls whose name contains a text (case-insensitive),
// while it lives.
class OpenCounter {
public:
    explicit OpenCounter(std::wstring text);
    ~OpenCounter();
    int Count() const noexcept { return m_opens; }       // opened
    int Attempts() const noexcept { return m_attempts; } // asked for, whether there or not
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    void Note(const std::wstring& upperName, NTSTATUS status);

private:
    std::wstring m_text;
    int m_opens = 0;
    int m_attempts = 0;
};

// A scratch folder with one existing file, for server and command paths.
struct ComFiles {
    ComFiles();
    ScratchDir dir;
    std::wstring existing; // C:\KelvaneTests\ComFiles\server.dll
    std::wstring missing;  // C:\KelvaneTests\ComFiles\gone.dll (never there)
};

LogBatchPtr ComTestBatch();
