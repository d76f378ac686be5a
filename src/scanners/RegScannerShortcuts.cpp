/*
 * Walks every file below the user profile folder, reads each ".lnk" file and reports a link whose
 * target is found at none of its recorded paths, with a file-deleting resolver. OnStartScan gets
 * the folder through g_profileFolder, replaceable with SetProfileFolderSource, and chains a static
 * directory iterator with a recursive one controlled by CLinkController. PerformTest opens the
 * file, parses it with ReadShellLink and calls IsDeadLink. ShortcutEvidence reruns IsDeadLink,
 * writing down every place it looked.
 */
#include "scanners/RegScannerShortcuts.h"
#include "base/Text.h"
#include "registry/DirStaticIterator.h"
#include "scan/Resolvers.h"
#include "scanners/ScannerChains.h"
#include <shlobj.h>
#include <shlwapi.h>
#include <atomic>

namespace {

constexpr REGPROBLEM_TYPE_NEW kCode = 0x89000113;
constexpr DWORD kOpenMode = STGM_READ | STGM_SHARE_DENY_WRITE; // 0x20

// folder is left unchanged when the shell call fails, and the HRESULT is returned for the caller
// to check.
HRESULT SystemProfileFolder(std::wstring& folder)
{
    wchar_t path[MAX_PATH] = {};
    HRESULT hr = ::SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, path);
    if (SUCCEEDED(hr))
        folder = path;
    return hr;
}

// The atomic lets SetProfileFolderSource swap the source while OnStartScan loads it.
std::atomic<CRegScannerShortcuts::ProfileFolderFn> g_profileFolder{&SystemProfileFolder};

// Removable and other media that are not fixed disks: the volume the link
// names must be present for the link to be judged.
bool VolumePresent(DWORD serial)
{
    // No "insert a disk" box for empty drives while the drives are asked.
    DWORD previousMode = 0;
    ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode);
    bool found = false;
    DWORD drives = ::GetLogicalDrives();
    // Bit i of the mask is drive letter 'A' + i, so bit 2 gives "C:\". The loop stops at the first
    // drive whose serial matches.
    for (int i = 0; i < 26 && !found; ++i) {
        if (!(drives & (1u << i)))
            continue;
        wchar_t root[] = {wchar_t(L'A' + i), L':', L'\\', L'\0'};
        DWORD driveSerial = 0;
        // A drive whose volume information cannot be read, such as an empty drive, is skipped.
        if (::GetVolumeInformationW(root, nullptr, 0, &driveSerial, nullptr, nullptr, nullptr, 0) &&
            driveSerial == serial)
            found = true;
    }
    ::SetThreadErrorMode(previousMode, nullptr);
    return found;
}

bool Exists(const std::wstring& path)
{
    // An empty path counts as absent without asking the file system.
    return !path.empty() && ::PathFileExistsW(path.c_str());
}

// Looks the target up, writing down where it came from and what was found.
bool Exists(const std::wstring& path, const wchar_t* source, CProblemEvidence* evidence)
{
    // With evidence, each lookup is recorded with its source, and a missing path is marked
    // decisive.
    bool exists = Exists(path);
    if (evidence)
        evidence->Add(EvidenceRole::Candidate, exists ? EvidenceAnswer::Exists : EvidenceAnswer::NoSuchPath, path,
                      source).decisive = !exists;
    return exists;
}

} // namespace

// The rule is set before the check runs, and IsDeadLink's verdict is not used, so the evidence
// only records what was looked up.
ProblemEvidencePtr ShortcutEvidence(const std::wstring& file, const CShellLinkInfo& link)
{
    auto evidence = std::make_unique<CProblemEvidence>();
    evidence->kind = EvidenceKind::Shortcut;
    evidence->judged = file;
    evidence->rule = EvidenceRule::ShortcutTargetMissing;
    CRegScannerShortcuts::IsDeadLink(link, evidence.get());
    return evidence;
}

int CRegScannerShortcuts::CLinkController::Match(std::wstring_view name, TRefPtr<IIteratorCtrl>& child)
{
    // One controller serves every depth and descends into every entry. Only names longer than four
    // characters ending in ".lnk" (any case) are presented, so a name that is just ".lnk" is not.
    child = TRefPtr<IIteratorCtrl>(this);
    bool link = name.size() > 4 && EqualsNoCase(name.substr(name.size() - 4), L".lnk");
    return CTRL_DESCEND | (link ? CTRL_PRESENT : 0);
}

CRegScannerShortcuts::ProfileFolderFn CRegScannerShortcuts::SetProfileFolderSource(ProfileFolderFn source)
{
    // A null source restores the system lookup, and the previous source is returned so the caller
    // can put it back.
    return g_profileFolder.exchange(source ? source : &SystemProfileFolder);
}

CRegScannerShortcuts::CRegScannerShortcuts(LogBatchPtr batch, const CWhiteListSifter& whitelist)
    : CBaseRegScanner(std::move(batch), REGPROBLEM_SHORTCUT, whitelist)
{
}

void CRegScannerShortcuts::OnStartScan()
{
    std::wstring profile;
    // A failed or empty profile path aborts the scan with CScanInitException.
    if (FAILED(g_profileFolder.load()(profile)) || profile.empty())
        throw CScanInitException(L"call to SHGetFolderPath failed to get the profile directory");
    auto folder = std::make_unique<CDirStaticIterator>(profile, ChildBatch(LogBatchRef(), L"profile directory iterator"),
                                                       ChainFilter());
    auto files = ChainLink<CDirIterator>(std::move(folder), ChildBatch(LogBatchRef(), L"recursive link iteration"),
                                         MakeRef<CLinkController>());
    m_files = files.get();
    SetTestIterator(files.release());
}

// A link is dead only when it has a non-empty, non-UNC target and every candidate path is missing.
// On non-fixed media, the link's volume must also be present.
bool CRegScannerShortcuts::IsDeadLink(const CShellLinkInfo& link, CProblemEvidence* evidence)
{
    const std::wstring& target = link.Target();
    if (target.empty())
        return false;
    // A network target that does not answer is no proof that it is gone.
    if (::PathIsUNCW(target.c_str()))
        return false;
    // DRIVE_UNKNOWN is treated like a fixed disk, so no volume check is made.
    if (link.driveType != DRIVE_FIXED && link.driveType != DRIVE_UNKNOWN) {
        if (!VolumePresent(link.driveSerialNumber))
            return false; // absent media
        if (evidence)
            evidence->Add(EvidenceRole::Check, EvidenceAnswer::Exists,
                          FormatText(L"volume %08lX", static_cast<unsigned long>(link.driveSerialNumber)),
                          L"the link's volume is present");
    }
    // Candidates are tried in order: item list, link information, environment block. A path equal
    // (ignoring case) to an earlier one is not looked up again, so it appears only once in the
    // evidence.
    if (Exists(link.idListPath, L"item list", evidence))
        return false;
    if (!EqualsNoCase(link.linkInfoPath, link.idListPath) && Exists(link.linkInfoPath, L"link information", evidence))
        return false;
    if (!EqualsNoCase(link.environmentTarget, link.idListPath) &&
        !EqualsNoCase(link.environmentTarget, link.linkInfoPath) &&
        Exists(link.environmentTarget, L"environment block", evidence))
        return false;
    return true;
}

void CRegScannerShortcuts::PerformTest()
{
    // The controller presents directories whose names end in ".lnk" too, and these are skipped.
    if (m_files->GetFindData().dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return;
    const std::wstring& file = m_files->GetCurrent();
    LogInfo(LogBatch(), L"Now testing link: " + file);
    IStream* raw = nullptr;
    // A file that cannot be opened is skipped without a report.
    if (FAILED(::SHCreateStreamOnFileW(file.c_str(), kOpenMode, &raw)) || !raw)
        return;
    // Adopt takes over the reference that SHCreateStreamOnFileW returned in raw.
    TRefPtr<IStream> stream = TRefPtr<IStream>::Adopt(raw);
    CShellLinkInfo link;
    // Whatever ReadShellLink fills in is judged as is, and an empty target means the link is never
    // called dead.
    ReadShellLink(stream.get(), link);
    if (IsDeadLink(link))
        ReportProblem(std::make_unique<CDeleteFileResolver>(), file, std::wstring(), link.Target(), kCode,
                      [&] { return ShortcutEvidence(file, link); });
    LogInfo(LogBatch(), L"finished test...");
}
