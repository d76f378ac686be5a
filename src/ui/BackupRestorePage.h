#pragma once
// The restore page: the backups of earlier repairs, newest first. Restore
// undoes the chosen backup's repair and every later one (the newest first,
// whatever order the list shows); Delete removes the chosen backup and every
// older one. Both run on a worker while the main window is busy.
#include "ui/ListCtrlRestore.h"
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/XPButton.h"
#include "backup/Restore.h"
#include <memory>
#include <string>
#include <vector>

class CBackupWorker;

class CBackupRestorePage : public CMainTabWithHeaderIcon, public ILockedPage {
public:
    CBackupRestorePage();
    ~CBackupRestorePage() override;

    void OnShowing() override;
    std::wstring GetLockedMessage() const override;

    // Lists the backup folder again, keeping the order in force.
    void Refill();
    CListCtrlRestore& List() noexcept { return m_list; }
    // A restore or delete is running.
    bool Working() const noexcept { return m_worker != nullptr; }

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnNotify(const NMHDR& header, LRESULT& result) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnFinalMessage() override;

private:
    void OnRestore();
    void OnDelete();
    void OnOpenFolder();
    void OpenRow(int row);
    // The folder's backups by time, newest first, and the selected row's
    // place among them; false (with the message shown) when there is no row
    // or none is selected.
    bool ChosenBackup(const wchar_t* noItemsKey, const wchar_t* selectOneKey, std::vector<BackupRow>& byTime,
                      size_t& chosen);
    void Start(std::unique_ptr<CBackupWorker> worker);
    void OnWorkerDone();
    void SetWorking(bool working);
    HWND Owner() const;

    CListCtrlRestore m_list;
    CXPButton m_restore;
    CXPButton m_delete;
    CXPButton m_openFolder;
    std::unique_ptr<CBackupWorker> m_worker;
};
