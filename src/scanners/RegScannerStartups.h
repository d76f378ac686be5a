#pragma once
// Windows startup items: programs started at logon that are gone, items the
// system configuration tool disabled whose program is gone, and remembered
// Start menu orderings of folders that are gone.
#include "registry/RegKeyIterator.h"
#include "registry/RegStringIterator.h"
#include "scan/BaseScanner.h"
#include "scan/MultiScanner.h"
#include <set>

class CRegScannerStartups : public CMultiScanner {
public:
    CRegScannerStartups(LogBatchPtr batch, const CWhiteListSifter& whitelist);

    // The Run keys of the machine and of the user: a command line naming a
    // program that is gone is reported, its value to be deleted.
    class CRunKeyScanner : public CBaseRegScanner {
    public:
        CRunKeyScanner(LogBatchPtr batch, const CWhiteListSifter& whitelist);
        void OnStartScan() override;
        void PerformTest() override;

    protected:
        // What repairs a dead command.
        virtual std::unique_ptr<IResolver> CreateResolver();
        // Why a dead command was reported.
        virtual ProblemEvidencePtr MakeEvidence(const std::wstring& keyPath, const std::wstring& command);
        void SetValues(CRegStringIterator* values);

    private:
        CRegStringIterator* m_values = nullptr;
    };

    // Items the system configuration tool disabled: one record key per item
    // below "startupfolder" and "startupreg", its "command" the command line.
    // A dead command condemns the whole record: a record left without its
    // command would be broken for the tool and for the startup manager.
    class CMSConfigDisabledScanner : public CRunKeyScanner {
    public:
        CMSConfigDisabledScanner(LogBatchPtr batch, const CWhiteListSifter& whitelist);
        void OnStartScan() override;

    protected:
        std::unique_ptr<IResolver> CreateResolver() override;
        ProblemEvidencePtr MakeEvidence(const std::wstring& keyPath, const std::wstring& command) override;

    private:
        LogBatchPtr m_testing;
    };

    // The user's remembered Start menu orderings: a MenuOrder key whose menu
    // folder (or shortcut) exists in none of the Programs folders.
    class CStartMenuOrderScan : public CBaseRegScanner {
    public:
        CStartMenuOrderScan(LogBatchPtr batch, const CWhiteListSifter& whitelist);
        void OnStartScan() override;
        void PerformTest() override;

    private:
        void CollectMenuFolders();
        // Whether the menu item (its path below the Programs folder) exists
        // in one of the menu folders; with evidence, every place looked in is
        // written down. False also when no folder could be looked in (judged
        // then says so).
        bool MenuItemExists(const std::wstring& relative, bool& judged, CProblemEvidence* evidence) const;

        std::set<std::wstring> m_folders;
        LogBatchPtr m_testing;
        CBaseIterator* m_fixed = nullptr;
        CRegKeyIterator* m_keys = nullptr;
    };
};
