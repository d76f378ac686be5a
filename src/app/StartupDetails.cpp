/*
 * Works out which program a startup command runs and reads its company and description.
 * ReadStartupDetails expands environment variables and lets the path evaluator split the command
 * into a token tree. It takes the first found file there that is not a rundll host.
 * ReadVersionStrings then loads that file's version resource and asks VersionString for each
 * string under a list of language blocks.
 */
#include "app/StartupDetails.h"
#include "base/Text.h"
#include "scanners/FilePathEvaluator.h"
#include <vector>

namespace {

// "\StringFileInfo\<block>\<name>" of a loaded version resource.
std::wstring VersionString(const std::vector<BYTE>& block, const std::wstring& language, const wchar_t* name)
{
    const std::wstring query = L"\\StringFileInfo\\" + language + L"\\" + name;
    void* value = nullptr;
    UINT chars = 0;
    if (!::VerQueryValueW(block.data(), query.c_str(), &value, &chars) || !value || chars == 0)
        return {};
    std::wstring text(static_cast<const wchar_t*>(value), chars);
    // The length can count a terminating null, so the text is cut at its first null: "Tool\0" with
    // chars 5 becomes "Tool".
    text.resize(wcsnlen(text.c_str(), text.size()));
    return Trim(text);
}

// Variables are expanded as the logon starts them (expandable values).
std::wstring Expanded(std::wstring_view command)
{
    const std::wstring text(command);
    // With no buffer the call returns the size needed, terminating null included.
    DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    std::wstring expanded(needed, L'\0');
    // On any failure the unexpanded command is used.
    if (needed == 0 || ::ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed) != needed)
        return text;
    // Drops the terminating null that needed counted.
    expanded.resize(needed - 1);
    return expanded;
}

} // namespace

StartupDetails ReadStartupDetails(std::wstring_view command, const CFilePathEvaluator& evaluator)
{
    StartupDetails details;
    TokenTreePtr tree;
    // A false (zero) result from Evaluate is taken to mean that the command's paths exist.
    details.programExists = !evaluator.Evaluate(Expanded(command), &tree);
    if (tree) {
        for (const CPathResultEntry& entry : tree->Entries()) {
            if (!entry.HasChosen() || !(entry.ChosenCode() & PR_FOUND_FILE_BIT))
                continue;
            const std::wstring& path = entry.Chosen().text;
            // The match ignores case, so C:\Windows\System32\rundll32.exe is skipped and a later
            // found file, if any, is taken instead.
            if (ToUpper(path).find(L"RUNDLL") != std::wstring::npos)
                continue;
            details.program = path;
            break;
        }
    }
    if (details.program.empty())
        details.program = command;
    else
        ReadVersionStrings(details.program, details.company, details.description);
    return details;
}

bool ReadVersionStrings(const std::wstring& path, std::wstring& company, std::wstring& description)
{
    company.clear();
    description.clear();
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return false;
    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return false;

    std::vector<std::wstring> languages;
    void* translations = nullptr;
    UINT bytes = 0;
    if (::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translations, &bytes) && translations &&
        bytes >= 2 * sizeof(WORD)) {
        const WORD* pair = static_cast<const WORD*>(translations);
        // The first language and code page pair as eight hex digits: 0x0409 and 0x04b0 give
        // "040904b0".
        languages.push_back(FormatText(L"%04x%04x", pair[0], pair[1]));
    }
    languages.push_back(L"040904b0");
    languages.push_back(L"040904e4");
    // Each field keeps the first non-empty value; later blocks only fill what is still missing.
    for (const std::wstring& language : languages) {
        if (company.empty())
            company = VersionString(block, language, L"CompanyName");
        if (description.empty())
            description = VersionString(block, language, L"FileDescription");
    }
    return !company.empty() || !description.empty();
}
