#pragma once
// The second page of a registry defragmentation: compacts the hives on a
// worker, one row per hive with a marker at the hive being saved and a mark
// at each finished one; Cancel stops after the current hive. While it is
// shown the main window is busy.
#include "ui/Label.h"
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/PictureEx.h"
#include "ui/StaticImage.h"
#include "ui/XPButton.h"
#include "defrag/RegCompactOperation.h"
#include "base/Unique.h"
#include <memory>
#include <vector>

class CSubPageStdTabHolder;
class CRegDefragResultsPage;

// Where the compaction keeps the previous hive files.
std::wstring DefragOldHivesFolder();

class CRegDefragProgressPage : public CMainTabWithHeaderIcon, public ILockedPage {
public:
    // Only the flag of the notify object is used: the page follows the
    // worker's posted messages.
    class Canceler : public CRegCompactOperation::CCompactHiveNotify {};

    CRegDefragProgressPage();
    ~CRegDefragProgressPage() override;

    // The holder it goes back in, and the page that receives the list.
    void SetHolder(CSubPageStdTabHolder* holder, CRegDefragResultsPage* results) noexcept
    {
        m_holder = holder;
        m_results = results;
    }

    std::wstring GetLockedMessage() const override;

    bool Running() const noexcept { return m_worker != nullptr; }
    size_t RowCount() const noexcept { return m_rows.size(); }
    HWND Row(size_t index) const { return m_rows.at(index); }
    // The mark of a finished row (null while it has none) and its picture's name.
    HWND Mark(size_t index) const;
    const std::wstring& MarkImage(size_t index) const;
    CPictureEx& Marker() noexcept { return m_marker; }
    CPictureEx& Animation() noexcept { return m_animation; }
    CXPButton& CancelButton() noexcept { return m_cancel; }

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnHidden() override;
    void OnDpiChanged(UINT dpi) override;

private:
    struct RowMark {
        std::unique_ptr<CStaticImage> picture;
        std::wstring image;
    };

    void Start();
    void StartWorker();
    // After an exception before the worker ran: the list goes, the window is
    // idle, the menu shows again.
    void Abandon(const std::wstring& reason);
    void MakeRows();
    void OnHiveBegin(size_t index);
    void OnHiveEnd(size_t index, bool saved);
    void Finish();
    void DestroyRows();
    void SetBusy(bool busy) const;

    CSubPageStdTabHolder* m_holder = nullptr;
    CRegDefragResultsPage* m_results = nullptr;
    Canceler m_canceler;
    std::unique_ptr<HiveList> m_list;
    std::unique_ptr<CRegCompactOperation::CCompactHiveThread> m_worker;
    CLabel m_header;
    CLabel m_caption;
    CPictureEx m_animation;
    CPictureEx m_marker;
    CXPButton m_cancel;
    std::vector<HWND> m_rows;
    std::vector<RowMark> m_marks;
    UniqueFont m_rowFont;
    UniqueBrush m_white;
};
