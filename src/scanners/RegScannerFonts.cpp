#include "scanners/RegScannerFonts.h"
#include "registry/NtRegPath.h"
#include "registry/RegKeyStaticIterator.h"
#include "scan/Resolvers.h"
#include "scanners/ScannerChains.h"
#include <shlobj.h>
#include <shlwapi.h>

namespace {
constexpr const wchar_t* kFonts = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
constexpr const wchar_t* kExplorer = L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
constexpr REGPROBLEM_TYPE_NEW kCode = 0x83000112;

std::wstring ExpandVariables(const std::wstring& text)
{
    DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0)
        return text;
    std::wstring out(needed, L'\0');
    needed = ::ExpandEnvironmentStringsW(text.c_str(), out.data(), needed);
    if (needed == 0 || needed > out.size())
        return text;
    out.resize(needed - 1);
    return out;
}
} // namespace

CRegScannerFonts::CRegScannerFonts(LogBatchPtr batch, const CWhiteListSifter& whitelist)
    : CBaseRegScanner(std::move(batch), REGPROBLEM_FONT, whitelist)
{
}

// The folders are the user's "Fonts" shell folder values as stored, their
// expanded forms and the system's font folder: a stored "%windir%\Fonts"
// alone, or no value at all, must not make every font look missing.
void CRegScannerFonts::CollectFontFolders()
{
    LogBatchPtr batch = ChildBatch(LogBatchRef(), L"Font Path Finding");
    m_folders.clear();
    for (const wchar_t* sub : {L"User Shell Folders", L"Shell Folders"}) {
        CNtRegKey key;
        if (!KeyExists(std::wstring(kExplorer) + sub, &key))
            continue;
        std::wstring folder;
        if (key.GetString(L"Fonts", folder, false) != STATUS_SUCCESS || folder.empty())
            continue;
        m_folders.insert(folder);
        m_folders.insert(ExpandVariables(folder));
    }
    wchar_t system[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, SHGFP_TYPE_CURRENT, system)) && system[0])
        m_folders.insert(system);
    else
        LogFailure(batch.get(), L"the system font folder could not be found");
}

void CRegScannerFonts::OnStartScan()
{
    CollectFontFolders();
    LogBatchPtr iteration = ChildBatch(LogBatchRef(), L"Iteration");
    auto fonts = std::make_unique<CRegKeyStaticIteratorWithRoot>(
        HKEY_LOCAL_MACHINE, kFonts, ChainFilter(),
        ChildBatch(iteration, L"Static (HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts)"));
    auto values = ChainLink<CRegStringIterator>(std::move(fonts), ChildBatch(iteration, L"Font String"));
    m_values = values.get();
    SetTestIterator(values.release());
}

namespace {

bool LookedIn(const wchar_t* path, CProblemEvidence* evidence)
{
    bool exists = ::PathFileExistsW(path) != FALSE;
    if (evidence)
        evidence->Add(EvidenceRole::Candidate, exists ? EvidenceAnswer::Exists : EvidenceAnswer::NoSuchPath, path)
            .decisive = !exists;
    return exists;
}

} // namespace

bool CRegScannerFonts::FontExists(const std::wstring& data, CProblemEvidence* evidence) const
{
    // A file named with a drive, or with the native "\??\" prefix (as Wine
    // registers the host's fonts), is looked up there only; a network path
    // that does not answer proves nothing.
    if (!data.empty() && (data.find(L':') != std::wstring::npos || data.starts_with(L"\\??\\")))
        return LookedIn(data.c_str(), evidence);
    if (data.starts_with(L"\\\\"))
        return true;
    // Missing only when at least one folder was looked in: a path too long
    // to build is no evidence that the font is gone.
    bool judged = false;
    for (const std::wstring& folder : m_folders) {
        wchar_t path[MAX_PATH] = {};
        if (folder.size() >= MAX_PATH)
            continue;
        folder.copy(path, folder.size());
        if (!::PathAppendW(path, data.c_str()))
            continue;
        if (LookedIn(path, evidence))
            return true;
        judged = true;
    }
    return !judged;
}

ProblemEvidencePtr CRegScannerFonts::Explain(const std::wstring& data, bool& missing)
{
    CollectFontFolders();
    auto evidence = std::make_unique<CProblemEvidence>();
    evidence->kind = EvidenceKind::Font;
    evidence->judged = data;
    missing = !FontExists(data, evidence.get());
    evidence->rule = missing ? EvidenceRule::FontMissing : EvidenceRule::None;
    return evidence;
}

void CRegScannerFonts::PerformTest()
{
    const std::wstring& data = m_values->GetText();
    if (FontExists(data))
        return;
    ReportProblem(std::make_unique<CDeleteValueResolver>(LogBatchRef()), ProblemKeyPath(*m_values->GetKeyLink()),
                  m_values->GetName(), data, kCode, [&] {
                      auto evidence = std::make_unique<CProblemEvidence>();
                      evidence->kind = EvidenceKind::Font;
                      evidence->judged = data;
                      evidence->rule = EvidenceRule::FontMissing;
                      FontExists(data, evidence.get());
                      return evidence;
                  });
}
