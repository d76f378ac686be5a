#pragma once
// The entries (files and folders) of the parent's current folder, chosen by
// a controller and descending into folders as it says. Reparse points
// (junctions, symbolic links) and network paths are never entered.
#include "registry/DirStaticIterator.h"
#include "registry/IteratorCtrl.h"
#include "base/Unique.h"
#include <memory>

// The search functions directory links call; a test seam (Wine can make
// neither junctions nor unreadable folders).
struct DirectorySearchApi {
    decltype(&::FindFirstFileW) FindFirstFileW = ::FindFirstFileW;
    decltype(&::FindNextFileW) FindNextFileW = ::FindNextFileW;
};
const DirectorySearchApi& DirectorySearch();
// Installs another table and returns the previous one (tests only, while no
// walk runs).
DirectorySearchApi ReplaceDirectorySearch(const DirectorySearchApi& api);

class CDirIterator : public IDirIterator {
public:
    CDirIterator(IDirIterator* parent, bool ownsParent, LogBatchPtr batch, TRefPtr<IIteratorCtrl> controller);
    ~CDirIterator() override;

    int Step() override;
    void Restart() override;
    // Names are pruned inside Step.
    bool IsExcluded() override { return false; }

    // The current entry's full path.
    const std::wstring& GetCurrent() const override;
    // What the search said about the current entry (attributes, times, size).
    const WIN32_FIND_DATAW& GetFindData() const;

protected:
    explicit CDirIterator(CDirIterator& creator, TRefPtr<IIteratorCtrl> controller);
    // Fetches the next entry into Name and the find data.
    virtual int EnumNext();
    virtual std::unique_ptr<CDirIterator> CreateChild(TRefPtr<IIteratorCtrl> controller);
    const CBaseIterator* Creator() const override { return m_creator; }

    const CBaseIterator* PresentingChild() const override;
    // Reparse points and network paths are skipped with a message.
    bool SkipEntry();
    bool LookUpListed();

    CDirIterator* m_creator = nullptr;
    TRefPtr<IIteratorCtrl> m_controller;
    TRefPtr<ISubsetIterator> m_subset;
    std::unique_ptr<CDirIterator> m_child;
    bool m_childCurrent = false;
    std::wstring m_folder;  // the folder being listed, without a trailing backslash
    std::wstring m_current; // m_folder + "\" + Name
    WIN32_FIND_DATAW m_findData{};
    UniqueFind m_search;
    bool m_searchStarted = false;
};
