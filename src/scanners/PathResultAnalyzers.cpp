/*
 * Settles the verdict of each result entry. ChooseVerdict runs the analyzer chain only on entries
 * with several records, stopping once one decides the entry or fewer than two records remain,
 * then, if nothing was chosen, takes the first record with a code above 4, else the first record.
 * The single analyzer ranks records by backslash count and removes shallow ones.
 */
#include "scanners/PathResultAnalyzers.h"
#include <algorithm>

namespace {

size_t CountBackslashes(const std::wstring& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), L'\\'));
}

} // namespace

int CPathResultAnalyzer_exclude_short_stop_dir_names::Analyze(CPathResultEntry& entry) const
{
    auto& records = entry.Records();
    size_t deepest = 0;
    for (const CPathRecord& record : records)
        deepest = std::max(deepest, CountBackslashes(record.text));
    auto shallow = [deepest](const CPathRecord& record) {
        size_t count = CountBackslashes(record.text);
        if (count >= deepest)
            return false;
        // With a deepest count of 3, a record with 2 backslashes is dropped only when it found a
        // folder, one with 1 or 0 always; records at the deepest count are kept, so a non-empty
        // list never empties.
        return (record.code & PR_FOUND_FOLDER_BIT) != 0 || count + 1 < deepest;
    };
    size_t before = records.size();
    records.erase(std::remove_if(records.begin(), records.end(), shallow), records.end());
    if (records.size() == before)
        return kNothingDone;
    if (records.size() == 1) {
        entry.Choose(0);
        return kEntryDecided;
    }
    return kRecordsRemoved;
}

const std::array<const CPathResultAnalyzer*, 1>& PathResultAnalyzerChain()
{
    static const CPathResultAnalyzer_exclude_short_stop_dir_names excludeShortStops;
    static const std::array<const CPathResultAnalyzer*, 1> chain = {&excludeShortStops};
    return chain;
}

void ChooseVerdict(CPathResultEntry& entry)
{
    const auto& records = entry.Records();
    if (records.size() > 1) {
        // records refers to the entry's own vector, so its size reflects what the analyzer
        // removed.
        for (const CPathResultAnalyzer* analyzer : PathResultAnalyzerChain())
            if (analyzer->Analyze(entry) == CPathResultAnalyzer::kEntryDecided || records.size() < 2)
                break;
    }
    if (entry.HasChosen() || records.empty())
        return;
    for (size_t i = 0; i < records.size(); ++i) {
        // Among the result codes, everything above 4 found a drive, folder or file; only
        // not-a-path (2) and missing (3) fall below.
        if (records[i].code > 4) {
            entry.Choose(i);
            return;
        }
    }
    entry.Choose(0);
}
