#pragma once
// The last page of a registry defragmentation: each hive's size before and
// after and the saving, with totals; "Defrag and Reboot" commits the
// compacted hives and restarts the machine, "Cancel Operation" throws them
// away. While it is shown the main window is busy.
#include "ui/Label.h"
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/XPButton.h"
#include "defrag/RegCompactOperation.h"
#include "base/Unique.h"
#include <cstdint>
#include <memory>
#include <vector>

class CSubPageStdTabHolder;

// A byte count as the table shows it: GB, MB or KB with two decimals from
// 1024 bytes on (by the absolute value), else bytes ("1023B", "1.50KB",
// "-2.00KB").
std::wstring FormatDefragSize(int64_t size);

class CRegDefragResultsPage : public CMainTabWithHeaderIcon, public ILockedPage {
public:
    // Commits the list under the batch "Committing Registry Changes".
    using CommitThread = CRegCompactOperation::CCommitHivesThread;

    CRegDefragResultsPage();
    ~CRegDefragResultsPage() override;

    void SetHolder(CSubPageStdTabHolder* holder) noexcept { m_holder = holder; }
    // The compacted list, from the progress page.
    void TakeList(std::unique_ptr<HiveList> list) noexcept { m_list = std::move(list); }
    bool HasList() const noexcept { return m_list != nullptr; }
    bool Committing() const noexcept { return m_commit != nullptr; }

    std::wstring GetLockedMessage() const override;

    // The table's cells, row by row (header, hives, rule, totals), four each.
    size_t TableRows() const noexcept { return m_cells.size() / 4; }
    HWND Cell(size_t row, size_t column) const { return m_cells.at(row * 4 + column); }
    CXPButton& CommitButton() noexcept { return m_commitButton; }
    CXPButton& CancelButton() noexcept { return m_cancel; }

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnShowing() override;
    void OnHidden() override;
    void OnDpiChanged(UINT dpi) override;

private:
    void BuildTable();
    void AddRow(size_t row, int top, int bottom, const std::wstring (&texts)[4]);
    void DestroyTable();
    void Commit();
    void Cancel();
    void Restart();

    CSubPageStdTabHolder* m_holder = nullptr;
    std::unique_ptr<HiveList> m_list;
    std::unique_ptr<CommitThread> m_commit;
    CLabel m_header;
    CXPButton m_commitButton;
    CXPButton m_cancel;
    std::vector<HWND> m_cells;
    size_t m_totalsRow = 0;
    UniqueBrush m_white;
};
