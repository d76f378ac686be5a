/*
 * Tests for folder walks built from a fixed top-folder iterator chained to a walking iterator. At
 * each level the walking iterator is steered by a controller whose Match result says whether to
 * descend into an entry and whether to present it. The tests create files in scratch folders and
 * walk them. Some tests swap the directory search functions for hooks that fake junctions and
 * folders that cannot be listed. Others delete folders during a walk. They check what gets
 * presented and what is logged.
 */
#include "IteratorTestSupport.h"
#include "registry/DirIterator.h"
#include "registry/SimplePatternItCtrl.h"
#include "base/Text.h"
#include <gtest/gtest.h>
#include <algorithm>

using Paths = std::vector<std::wstring>;

namespace {

// Descends into every folder; presents names longer than four characters
// that end with ".lnk".
class LinkController : public IIteratorCtrl {
public:
    // Handing back itself as the child controller applies the same rule at every depth. Every
    // entry is descended into, and only longer names are presented: "a.lnk" (5 characters) is
    // presented, ".lnk" (4) is not, and the case-insensitive compare lets "c.LNK" through.
    int Match(std::wstring_view name, TRefPtr<IIteratorCtrl>& child) override
    {
        child = TRefPtr<IIteratorCtrl>(this);
        bool link = name.size() > 4 && EqualsNoCase(name.substr(name.size() - 4), L".lnk");
        return CTRL_DESCEND | (link ? CTRL_PRESENT : 0);
    }
};

Paths Sorted(Paths paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::unique_ptr<CDirIterator> FolderWalk(const ScratchDir& dir, TRefPtr<IIteratorCtrl> ctrl)
{
    auto top = std::make_unique<CDirStaticIterator>(dir.Path(), TestBatch());
    return ChainLink<CDirIterator>(std::move(top), TestBatch(), std::move(ctrl));
}

// Relative paths of the current entries (GetCurrent, not GetPath).
Paths WalkEntries(CDirIterator& walk, const ScratchDir& dir)
{
    Paths entries;
    Walk(walk, [&] { entries.push_back(walk.GetCurrent().substr(dir.Path().size() + 1)); });
    return Sorted(entries);
}

} // namespace

TEST(DirIterators, AFixedFolderIsPresentOnlyWhenItExists)
{
    ScratchDir dir(L"DirStatic");
    // A folder that does not exist yields no entry at all.
    CDirStaticIterator missing(dir.Path() + L"\\Missing", TestBatch());
    EXPECT_EQ(Walk(missing), 0);
    // A path ending in a doubled backslash is presented with a single trailing backslash, and
    // GetCurrent gives it with none.
    CDirStaticIterator present(dir.Path() + L"\\\\", TestBatch());
    EXPECT_EQ(WalkPaths(present), Paths{dir.Path() + L"\\"});
    EXPECT_EQ(present.GetCurrent(), dir.Path());
}

// "folder.lnk" is a folder whose name matches, so it is both presented and descended into, while
// "inside.txt" is not presented. Each presented entry's CurrentPath ends with a backslash, files
// included.
TEST(DirIterators, WalkDescendsIntoFoldersAndPresentsWhatTheControllerTakes)
{
    ScratchDir dir(L"DirWalk");
    for (const wchar_t* file : {L"a.lnk", L"b.txt", L".lnk", L"sub\\c.LNK", L"sub\\deeper\\d.lnk",
                                L"folder.lnk\\inside.txt"})
        dir.CreateFile(file);
    auto walk = FolderWalk(dir, MakeRef<LinkController>());
    Paths folders;
    Paths entries;
    Walk(*walk, [&] {
        std::wstring entry = walk->GetCurrent().substr(dir.Path().size() + 1);
        entries.push_back(entry);
        if (walk->GetFindData().dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(entry);
        EXPECT_EQ(walk->CurrentPath(), dir.Path() + L"\\" + entry + L"\\");
    });
    EXPECT_EQ(Sorted(entries), (Paths{L"a.lnk", L"folder.lnk", L"sub\\c.LNK", L"sub\\deeper\\d.lnk"}));
    EXPECT_EQ(folders, Paths{L"folder.lnk"});
}

// "*+" followed by "|target.txt" is expected to find the name at any depth, including directly in
// the top folder. "|sub|missing" names folders one by one, and a missing name is passed over. The
// "*" below it presents "sub\two" but does not go on to "three".
TEST(DirIterators, PatternLevelsWorkOnFoldersToo)
{
    ScratchDir dir(L"DirPattern");
    for (const wchar_t* file : {L"target.txt", L"x\\target.txt", L"x\\y\\target.txt", L"x\\y\\other.txt",
                                L"sub\\one", L"sub\\two\\three"})
        dir.CreateFile(file);
    auto anyDepth = MakeRef<CSimplePatternItCtrl>();
    anyDepth->AddLevel(L"*+");
    anyDepth->AddLevel(L"|target.txt");
    auto walk = FolderWalk(dir, anyDepth);
    EXPECT_EQ(WalkEntries(*walk, dir), (Paths{L"target.txt", L"x\\target.txt", L"x\\y\\target.txt"}));

    auto listed = MakeRef<CSimplePatternItCtrl>();
    listed->AddLevel(L"|sub|missing");
    listed->AddLevel(L"*");
    walk = FolderWalk(dir, listed);
    EXPECT_EQ(WalkEntries(*walk, dir), (Paths{L"sub\\one", L"sub\\two"}));
}

namespace {

// Wine can make neither junctions nor folders that cannot be listed: the
// search marks entries named "junction" as reparse points and refuses to
// list folders named "Locked".
HANDLE WINAPI SearchFirst(const wchar_t* pattern, WIN32_FIND_DATAW* data)
{
    // The pattern comparison and the "junction" name comparison are case-sensitive; all other
    // searches go to the real functions unchanged.
    std::wstring_view p(pattern);
    if (p.ends_with(L"\\Locked\\*")) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = ::FindFirstFileW(pattern, data);
    if (h != INVALID_HANDLE_VALUE && std::wstring_view(data->cFileName) == L"junction")
        data->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return h;
}

BOOL WINAPI SearchNext(HANDLE h, WIN32_FIND_DATAW* data)
{
    BOOL ok = ::FindNextFileW(h, data);
    if (ok && std::wstring_view(data->cFileName) == L"junction")
        data->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return ok;
}

// The previous search functions are restored on destruction. The hook is created before the walk,
// so the walk is destroyed while the hook is still in place.
class ScopedSearchHook {
public:
    ScopedSearchHook() : m_previous(ReplaceDirectorySearch({SearchFirst, SearchNext})) {}
    ~ScopedSearchHook() { ReplaceDirectorySearch(m_previous); }

private:
    DirectorySearchApi m_previous;
};

} // namespace

TEST(DirIterators, JunctionsAreNeverEntered)
{
    ScratchDir dir(L"DirJunction");
    dir.CreateFile(L"junction\\inside.lnk");
    dir.CreateFile(L"real\\inside.lnk");
    LogCapture log;
    ScopedSearchHook hook;
    auto walk = FolderWalk(dir, MakeRef<LinkController>());
    EXPECT_EQ(WalkEntries(*walk, dir), Paths{L"real\\inside.lnk"});
    // The skipped folder is logged as information with its full path, under the text used for
    // network paths.
    EXPECT_EQ(log.Texts(LOGMSG_INFO), Paths{L"skipped network path: " + dir.Path() + L"\\junction"});
}

TEST(DirIterators, AFolderThatCannotBeListedIsLoggedAndTheWalkGoesOn)
{
    ScratchDir dir(L"DirLocked");
    dir.CreateFile(L"Locked\\hidden.lnk");
    dir.CreateFile(L"Open\\seen.lnk");
    LogCapture log;
    ScopedSearchHook hook;
    auto walk = FolderWalk(dir, MakeRef<LinkController>());
    EXPECT_EQ(WalkEntries(*walk, dir), Paths{L"Open\\seen.lnk"});
    // The refused listing is logged as a failure carrying the system's text for the error, and the
    // other folder is still walked.
    EXPECT_EQ(log.Texts(LOGMSG_FAILURE), Paths{SystemErrorText(ERROR_ACCESS_DENIED, ERRKIND_WIN32)});
}

// The test expects the first entry to come from "a". Deleting "b" at that point leaves nothing of
// it to present, and its disappearance must not end the walk before "c".
TEST(DirIterators, FoldersDeletedDuringAWalkNeverStopIt)
{
    ScratchDir dir(L"DirVanishing");
    for (const wchar_t* file : {L"a\\1.lnk", L"b\\2.lnk", L"b\\deep\\3.lnk", L"c\\4.lnk"})
        dir.CreateFile(file);
    auto walk = FolderWalk(dir, MakeRef<LinkController>());
    Paths seen;
    Walk(*walk, [&] {
        seen.push_back(walk->GetCurrent().substr(dir.Path().size() + 1));
        if (seen.size() == 1)
            DeleteTree(dir.Path() + L"\\b");
    });
    EXPECT_EQ(Sorted(seen), (Paths{L"a\\1.lnk", L"c\\4.lnk"}));
}
