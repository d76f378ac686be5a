/*
 * Decides whether a string names a missing path with three passes over one token tree: tokenizing,
 * growing path candidates from each drive-marked token, and choosing one verdict per resulting
 * entry. The tree owns the entries, so a caller that keeps it keeps their verdicts too.
 */
#include "scanners/FilePathEvaluator.h"
#include "scanners/PathCandidates.h"
#include "scanners/PathResultAnalyzers.h"
#include "scanners/TokenParsers.h"

void CTokenTreeDeleter::operator()(CTokenRoot* root) const noexcept
{
    CFilePathEvaluator::Free(root);
}

void CFilePathEvaluator::Free(CTokenRoot* root) noexcept
{
    delete root;
}

bool CFilePathEvaluator::Evaluate(std::wstring_view text, TokenTreePtr* keep) const
{
    TokenTreePtr root(new CTokenRoot(std::wstring(text)));
    // The order matters: the candidate pass reads the token flags, and Decide reads the records
    // the candidate pass leaves.
    Tokenize(*root);
    AnalyzeCandidates(*root);
    Decide(*root);
    // The code is read before the tree may be moved out into keep.
    bool missing = IsMissingPathCode(root->CombinedCode());
    if (keep != nullptr)
        *keep = std::move(root);
    return missing;
}

// Every position read as part of a drive starts candidates there.
void CFilePathEvaluator::AnalyzeCandidates(CTokenRoot& root) const
{
    CPathProbe probe(m_fs, m_observe);
    auto& entries = root.Entries();
    CTokenPos pos = CTokenPos::Enter(&root, 0);
    while (pos.IsValid()) {
        if (!(pos.token->Flags() & TF_DRIVE)) {
            pos = pos.Next();
            continue;
        }
        entries.emplace_back(pos);
        // Run returns where reading resumes, so tokens consumed by this path start no further
        // entry; an entry that recorded nothing is dropped again.
        pos = CPathCandidates::Run(pos, entries.back(), probe, root.Steps());
        if (entries.back().Records().empty())
            entries.pop_back();
    }
}

void CFilePathEvaluator::Decide(CTokenRoot& root)
{
    DWORD combined = 0;
    for (CPathResultEntry& entry : root.Entries()) {
        ChooseVerdict(entry);
        // With no entries the combined code stays 0.
        combined |= entry.ChosenCode();
    }
    root.SetCombinedCode(combined);
}

std::vector<CPathVerdict> CFilePathEvaluator::Verdicts(std::wstring_view text) const
{
    TokenTreePtr root;
    Evaluate(text, &root);
    std::vector<CPathVerdict> verdicts;
    for (const CPathResultEntry& entry : root->Entries())
        verdicts.push_back(CPathVerdict{entry.ChosenCode(), entry.Chosen().text});
    return verdicts;
}

bool IsValidFilePath(std::wstring_view text)
{
    return !CFilePathEvaluator().Evaluate(text);
}
