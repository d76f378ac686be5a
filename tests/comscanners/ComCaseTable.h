#pragma once
// Tables of planted registrations: each case plants a few keys and values
// around one registration, validates it and compares the status and the
// problems. Texts may hold tokens that each case resolves on its own:
//   {S}   the registration's own name (a GUID, or a ProgId name)
//   {G1}.. other GUIDs of the case    {P1}.. other ProgId names of the case
//   {E}   an existing file             {M}  a file that does not exist
// A path beginning with "~" is relative to Software\Classes, any other to
// the registration's key ("" is the key itself).
#include "ComTestSupport.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

struct PlantEntry {
    const wchar_t* path;
    const wchar_t* name = nullptr;  // nullptr: the key only
    const wchar_t* value = nullptr; // with name: a REG_SZ value
    DWORD type = REG_SZ;
};

struct ExpectedProblem {
    const wchar_t* subPath; // below the registration's key ("" for the key itself)
    const wchar_t* value;
    const wchar_t* data;
    uint32_t code;
};

struct ComCase {
    const char* title;
    std::vector<PlantEntry> plant;
    unsigned status;
    std::vector<ExpectedProblem> problems;
};

class CaseContext {
public:
    CaseContext(Structure structure, HKEY root, int index, const ComFiles& files);
    std::wstring Expand(const std::wstring& text) const;
    // The registration's path below Software\Classes.
    std::wstring RegistrationPath() const;
    void Plant(PlantedClasses& planted, const std::vector<PlantEntry>& entries) const;
    std::vector<ReportedProblem> Expected(const std::vector<ExpectedProblem>& problems) const;
    int Category() const;

private:
    Structure m_structure;
    HKEY m_root;
    int m_index;
    const ComFiles& m_files;
};

// Plants the case, validates the registration, checks status and problems.
void RunComCase(CRegStructValidators& validators, Structure structure, HKEY root, int index, const ComCase& c,
                const ComFiles& files);
// Every case of the table, in the machine's classes and in the current user's.
void RunComTable(Structure structure, const std::vector<ComCase>& table, int firstIndex);
