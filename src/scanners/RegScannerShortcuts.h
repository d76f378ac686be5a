#pragma once
// Program shortcuts: ".lnk" files in the user's profile whose target is gone.
// The problem names the shortcut file, which repair moves into the backup.
#include "registry/DirIterator.h"
#include "registry/IteratorCtrl.h"
#include "scan/BaseScanner.h"
#include "scanners/ShellLink.h"

class CRegScannerShortcuts : public CBaseRegScanner {
public:
    CRegScannerShortcuts(LogBatchPtr batch, const CWhiteListSifter& whitelist);
    // Throws CScanInitException when the profile folder cannot be found.
    void OnStartScan() override;
    void PerformTest() override;

    // Descends into every folder; presents names longer than ".lnk" that end
    // with it (any case).
    class CLinkController : public IIteratorCtrl {
    public:
        int Match(std::wstring_view name, TRefPtr<IIteratorCtrl>& child) override;
    };

    // Where the profile folder comes from (a seam for tests).
    using ProfileFolderFn = HRESULT (*)(std::wstring& folder);
    static ProfileFolderFn SetProfileFolderSource(ProfileFolderFn source);

    // The verdict on a link already read: true when it points at something
    // that is gone and may be judged (not absent media, not the network).
    // With evidence, every target read from the link and its state are
    // written down.
    static bool IsDeadLink(const CShellLinkInfo& link, CProblemEvidence* evidence = nullptr);

private:
    CDirIterator* m_files = nullptr;
};

// The evidence of a dead shortcut: the link file, each target read from it
// and whether it exists.
ProblemEvidencePtr ShortcutEvidence(const std::wstring& file, const CShellLinkInfo& link);
