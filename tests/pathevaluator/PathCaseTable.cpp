/*
 * Runs table-driven cases against the file path evaluator: each case gets a fresh scratch folder
 * holding its listed files and folders, its placeholders are expanded to that folder's path, and
 * the evaluator's missing verdict, plus optionally its per-entry codes and record texts, are
 * compared with the table. One evaluator over the given file system serves every case in a table.
 */
#include "PathCaseTable.h"
#include "base/Text.h"
#include <gtest/gtest.h>

namespace {

void ReplaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with)
{
    // The search resumes after the inserted text, so a replacement containing the pattern is not
    // expanded again.
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::string Describe(const std::vector<CPathVerdict>& verdicts)
{
    std::wstring out;
    for (const CPathVerdict& v : verdicts)
        out += Hex32(v.code) + L" " + v.text + L"; ";
    return ToUtf8(out);
}

} // namespace

std::wstring ExpandScratch(const std::wstring& text, const std::wstring& scratch)
{
    // The forward-slash form serves file URLs, e.g. "C:\T" becomes "C:/T".
    std::wstring forward = scratch;
    ReplaceAll(forward, L"\\", L"/");
    std::wstring out = text;
    ReplaceAll(out, L"<S>", scratch);
    ReplaceAll(out, L"<F>", forward);
    return out;
}

void CreateExisting(const ScratchDir& dir, const std::vector<std::wstring>& existing)
{
    for (const std::wstring& item : existing) {
        // A trailing backslash marks a folder and is dropped before creation: "dir\" creates
        // "dir".
        if (!item.empty() && item.back() == L'\\')
            dir.CreateDir(item.substr(0, item.size() - 1));
        else
            dir.CreateFile(item);
    }
}

void RunPathCases(const wchar_t* table, const std::vector<PathCase>& cases, IPathFileSystem& fs)
{
    CFilePathEvaluator evaluator(fs);
    for (const PathCase& c : cases) {
        // Each case gets a scratch folder of its own.
        ScratchDir dir(table);
        CreateExisting(dir, c.existing);
        std::wstring input = ExpandScratch(c.input, dir.Path());
        SCOPED_TRACE(ToUtf8(input));
        std::vector<CPathVerdict> verdicts = evaluator.Verdicts(input);
        EXPECT_EQ(evaluator.Evaluate(input), c.missing) << Describe(verdicts);
        if (c.codes) {
            std::vector<DWORD> codes;
            for (const CPathVerdict& v : verdicts)
                codes.push_back(v.code);
            EXPECT_EQ(codes, *c.codes) << Describe(verdicts);
        }
        if (c.texts) {
            std::vector<std::wstring> texts;
            for (const CPathVerdict& v : verdicts)
                texts.push_back(v.text);
            std::vector<std::wstring> expected;
            // Expected texts carry placeholders too, since the scratch path is only known here.
            for (const std::wstring& t : *c.texts)
                expected.push_back(ExpandScratch(t, dir.Path()));
            EXPECT_EQ(texts, expected) << Describe(verdicts);
        }
    }
}
