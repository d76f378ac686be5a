/*
 * Implements removal, verification and description for the three resolvers. Each reads its target
 * from the problem it is attached to, and every removal goes through the repair's backup set.
 */
#include "scan/Resolvers.h"
#include "backup/BackupSet.h"
#include "base/Text.h"
#include "registry/NtRegPath.h"
#include "scan/NewRegProblem.h"
#include <shlwapi.h>

namespace {

const CNewRegProblem& ProblemOf(const IResolver& resolver)
{
    // A resolver used before SetProblem throws rather than dereferencing null.
    if (!resolver.Problem())
        throw CMessageException(L"resolver without a problem");
    return *resolver.Problem();
}

} // namespace

const std::wstring& CDeleteKeyResolver::Path() const
{
    // A non-empty override path replaces the problem's key path. The returned reference points at
    // one of these two strings.
    return m_overridePath.empty() ? ProblemOf(*this).KeyPath() : m_overridePath;
}

ResultPair CDeleteKeyResolver::Resolve(BackupSet& backup)
{
    return backup.DeleteSection(Path(), m_batch.get());
}

bool CDeleteKeyResolver::Verify()
{
    // Verify reports that the item is gone, so a missing key is success.
    return !KeyExists(Path());
}

std::wstring CDeleteKeyResolver::Describe() const
{
    return L"RegKey:" + Path();
}

ResultPair CDeleteValueResolver::Resolve(BackupSet& backup)
{
    const CNewRegProblem& problem = ProblemOf(*this);
    return backup.DeleteRegistryValue(problem.KeyPath(), problem.ValueName(), m_batch.get());
}

bool CDeleteValueResolver::Verify()
{
    const CNewRegProblem& problem = ProblemOf(*this);
    return !ValueExists(problem.KeyPath(), problem.ValueName());
}

std::wstring CDeleteValueResolver::Describe() const
{
    const CNewRegProblem& problem = ProblemOf(*this);
    // For example, key "HKEY_CURRENT_USER\Software\X" with value "Y" is described as
    // "RegValue:HKEY_CURRENT_USER\Software\X\[Y]".
    return FormatText(L"RegValue:%ls\\[%ls]", problem.KeyPath().c_str(), problem.ValueName().c_str());
}

ResultPair CDeleteFileResolver::Resolve(BackupSet& backup)
{
    // For file problems, the key path holds the file's path.
    return backup.MoveFileToBackup(ProblemOf(*this).KeyPath());
}

bool CDeleteFileResolver::Verify()
{
    return !::PathFileExistsW(ProblemOf(*this).KeyPath().c_str());
}

std::wstring CDeleteFileResolver::Describe() const
{
    return L"File:" + ProblemOf(*this).KeyPath();
}
