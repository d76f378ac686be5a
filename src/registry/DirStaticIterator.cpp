/*
 * Presents one fixed folder as a single item, and only when the folder exists at the moment of
 * Restart. Restart arms the link and Step hands out the item once.
 */
#include "registry/DirStaticIterator.h"
#include <shlwapi.h>

CDirStaticIterator::CDirStaticIterator(std::wstring_view path, LogBatchPtr batch, const CWhiteListFilter* filter)
    : IDirIterator(nullptr, false, std::move(batch))
{
    // Only trailing backslashes: leading ones belong to UNC paths.
    while (!path.empty() && path.back() == L'\\')
        path.remove_suffix(1);
    m_name = path;
    if (filter)
        m_filter = filter->Clone();
}

void CDirStaticIterator::Restart()
{
    std::wstring folder = m_name + L"\\";
    // The test uses the path plus a backslash, so "C:\" is stored as "C:" and tested as "C:\".
    m_armed = ::PathIsDirectoryW(folder.c_str()) != FALSE;
    // A missing folder leaves its system error as the last result.
    SetLastResult(m_armed ? ERROR_SUCCESS : ::GetLastError(), ERRKIND_WIN32);
}

int CDirStaticIterator::Step()
{
    if (!m_armed)
        return kStepDone;
    m_armed = false;
    return kStepItem;
}
