#pragma once
// Table-driven checks of the file path evaluator against a scratch folder:
// each case names the files and folders that exist, the input (with "<S>"
// standing for the scratch folder and "<F>" for it with forward slashes),
// whether the input names a missing path, and, where it matters, the chosen
// code and record text of every entry in order.
#include "common/Scratch.h"
#include "scanners/FilePathEvaluator.h"
#include <optional>
#include <string>
#include <vector>

struct PathCase {
    std::wstring input;
    std::vector<std::wstring> existing; // relative to <S>; a trailing '\' makes a folder
    bool missing = false;
    std::optional<std::vector<DWORD>> codes;        // chosen codes, entry by entry
    std::optional<std::vector<std::wstring>> texts; // chosen record texts, entry by entry
};

// Replaces <S> and <F> by the scratch folder.
std::wstring ExpandScratch(const std::wstring& text, const std::wstring& scratch);

// Creates the case's files and folders below the scratch folder.
void CreateExisting(const ScratchDir& dir, const std::vector<std::wstring>& existing);

// Runs every case in a fresh scratch folder named after the table.
void RunPathCases(const wchar_t* table, const std::vector<PathCase>& cases,
                  IPathFileSystem& fs = Win32PathFileSystem());
