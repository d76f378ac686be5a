/*
 * Lists the files and folders of a folder and, as its controller answers, walks below chosen
 * subfolders through child links of the same class. Names come either from a controller's fixed
 * subset, looked up one by one, or from a Find search over "folder\*". The search functions go
 * through a replaceable table. Step first drains any active child; a folder is presented before
 * its contents are walked on the following steps. Each entry's full path and find data are kept in
 * m_current and m_findData.
 */
#include "registry/DirIterator.h"
#include "base/Text.h"
#include <shlwapi.h>
#include <cwchar>

namespace {

DirectorySearchApi& SearchTable()
{
    // One table for the process, starting with the system search functions.
    static DirectorySearchApi table;
    return table;
}

} // namespace

const DirectorySearchApi& DirectorySearch()
{
    return SearchTable();
}

DirectorySearchApi ReplaceDirectorySearch(const DirectorySearchApi& api)
{
    DirectorySearchApi previous = SearchTable();
    // The old table is handed back so a test can put it back afterwards.
    SearchTable() = api;
    return previous;
}

CDirIterator::CDirIterator(IDirIterator* parent, bool ownsParent, LogBatchPtr batch,
                           TRefPtr<IIteratorCtrl> controller)
    : IDirIterator(parent, ownsParent, std::move(batch)), m_controller(std::move(controller))
{
}

// A child walks below the creator's current entry, does not own the creator and shares its log
// batch.
CDirIterator::CDirIterator(CDirIterator& creator, TRefPtr<IIteratorCtrl> controller)
    : IDirIterator(&creator, false, LogBatchPtr(creator.GetLogBatch())), m_creator(&creator),
      m_controller(std::move(controller))
{
}

CDirIterator::~CDirIterator() = default;

void CDirIterator::Restart()
{
    // A child lists the creator's entry; a top link lists the parent link's current folder.
    m_folder = m_creator ? m_creator->m_current : static_cast<IDirIterator*>(m_parent)->GetCurrent();
    // Trailing backslashes are dropped so joining never doubles them: "C:\Data\" becomes "C:\Data"
    // and the pattern "C:\Data\*".
    while (!m_folder.empty() && m_folder.back() == L'\\')
        m_folder.pop_back();
    m_search.reset();
    m_searchStarted = false;
    m_child.reset();
    m_childCurrent = false;
    m_subset = m_controller ? m_controller->GetSubset() : nullptr;
}

bool CDirIterator::SkipEntry()
{
    // The path is built before the test, so m_current is up to date whether or not the entry is
    // skipped.
    m_current = m_folder + L"\\" + m_name;
    if (!(m_findData.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && !::PathIsNetworkPathW(m_current.c_str()))
        return false;
    LogInfo(m_logBatch.get(), FormatText(L"skipped network path: %ls\\%ls", m_folder.c_str(), m_name.c_str()));
    return true;
}

int CDirIterator::EnumNext()
{
    for (;;) {
        if (!m_searchStarted) {
            m_searchStarted = true;
            std::wstring pattern = m_folder + L"\\*";
            m_search.reset(DirectorySearch().FindFirstFileW(pattern.c_str(), &m_findData));
            // Because m_searchStarted is already set, every later call returns kStepDone without
            // trying to open the search again.
            if (!m_search) {
                DWORD error = ::GetLastError();
                SetLastResult(error, ERRKIND_WIN32);
                // No search to continue: the folder has ended for this walk.
                if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES)
                    LogFailureText(SystemErrorText(error, ERRKIND_WIN32));
                return kStepDone;
            }
        } else if (!m_search) {
            return kStepDone;
        } else if (!DirectorySearch().FindNextFileW(m_search.get(), &m_findData)) {
            DWORD error = ::GetLastError();
            SetLastResult(error, ERRKIND_WIN32);
            if (error != ERROR_NO_MORE_FILES)
                LogFailureText(SystemErrorText(error, ERRKIND_WIN32));
            // Closed in every case, so a failing search ends at the next call.
            m_search.reset();
            // kStepAgain lets the caller go on; with the search closed, the next call returns
            // kStepDone.
            return error == ERROR_NO_MORE_FILES || error == ERROR_INVALID_HANDLE ? kStepDone : kStepAgain;
        }
        const wchar_t* name = m_findData.cFileName;
        // The folder's own entry and its parent's entry would walk in circles.
        if (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0)
            continue;
        m_name.assign(name);
        if (!SkipEntry())
            return kStepItem;
    }
}

// A listed name is looked up directly; a name that is not there is skipped.
bool CDirIterator::LookUpListed()
{
    m_current = m_folder + L"\\" + m_name;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(m_current.c_str(), GetFileExInfoStandard, &data))
        return false;
    m_findData = WIN32_FIND_DATAW{};
    m_findData.dwFileAttributes = data.dwFileAttributes;
    m_findData.ftCreationTime = data.ftCreationTime;
    m_findData.ftLastAccessTime = data.ftLastAccessTime;
    m_findData.ftLastWriteTime = data.ftLastWriteTime;
    m_findData.nFileSizeHigh = data.nFileSizeHigh;
    m_findData.nFileSizeLow = data.nFileSizeLow;
    // m_findData was zeroed just before, so the copied name, cut to MAX_PATH - 1 characters, is
    // always terminated.
    m_name.copy(m_findData.cFileName, std::min<size_t>(m_name.size(), MAX_PATH - 1));
    return !SkipEntry();
}

std::unique_ptr<CDirIterator> CDirIterator::CreateChild(TRefPtr<IIteratorCtrl> controller)
{
    return std::unique_ptr<CDirIterator>(new CDirIterator(*this, std::move(controller)));
}

int CDirIterator::Step()
{
    for (;;) {
        // Cleared at the top of each step so a stale child item is never reported as current.
        m_childCurrent = false;
        if (m_child) {
            int result = m_child->Step();
            if (result != kStepDone) {
                // The child's kStepAgain is passed up as well, but only an item makes the child
                // the presenter.
                m_childCurrent = result == kStepItem;
                return result;
            }
            m_child.reset();
        }
        int flags = 0;
        TRefPtr<IIteratorCtrl> childController;
        if (m_subset) {
            if (!m_subset->Next())
                return kStepDone;
            m_name = m_subset->Current();
            if (IsNameExcluded() || !LookUpListed())
                continue;
            // m_subset is only ever set from a non-null controller, so m_controller is set here.
            flags = m_controller->GetResult(childController);
        } else {
            int result = EnumNext();
            if (result != kStepItem)
                return result;
            if (IsNameExcluded())
                continue;
            // With no controller the flags stay 0, so entries are neither presented nor entered.
            flags = m_controller ? m_controller->Match(m_name, childController) : 0;
        }
        bool folder = (m_findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Only real folders are entered, and only when the controller supplied a controller for
        // the level below.
        if ((flags & CTRL_DESCEND) && childController && folder) {
            m_child = CreateChild(std::move(childController));
            m_child->Restart();
        }
        // The child is already restarted, so after this folder is presented the next Step walks
        // its contents first. A folder that is entered but not presented goes straight to its
        // children.
        if (flags & CTRL_PRESENT)
            return kStepItem;
    }
}

const CBaseIterator* CDirIterator::PresentingChild() const
{
    // Reports the child only while its entry is the current item.
    return m_childCurrent ? m_child.get() : nullptr;
}

const std::wstring& CDirIterator::GetCurrent() const
{
    return DeepestOf<CDirIterator>()->m_current;
}

const WIN32_FIND_DATAW& CDirIterator::GetFindData() const
{
    return DeepestOf<CDirIterator>()->m_findData;
}
