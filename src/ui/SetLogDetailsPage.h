#pragma once
// The log details page: the scan logs of the data folder's "LOGS" folder by
// date and file name; a double-click opens one in Notepad; the
// selected rows are deleted; the folder opens in Explorer.
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/XPButton.h"
#include <string>
#include <vector>

struct LogFileRow {
    std::wstring dateTime; // "%s-%s-%s, %s:%s:%s" of month, day, year, hour, minutes, seconds
    std::wstring fileName;
};

// The row of a log file's name: "LOGS_" taken off, the rest split at "_"
// into exactly seven parts (the last is the AM or PM and the extension);
// false for any other name.
bool LogFileRowFromName(const std::wstring& fileName, LogFileRow& row);
// Every non-empty file of the folder whose name makes a row, in the order
// the folder lists them.
std::vector<LogFileRow> ListLogFiles(const std::wstring& folder);

class CSetLogDetailsPage : public CMainTabWithHeaderIcon {
public:
    CSetLogDetailsPage();

    void OnShowing() override;
    // Lists the folder's logs again.
    void Refill();
    // The scan logs' folder, else "LOGS" of the data folder.
    static std::wstring LogsFolder();

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnNotify(const NMHDR& header, LRESULT& result) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OpenRow(int row);
    void OnDelete();
    void OnOpenFolder();
    HWND Owner() const;

    CXPButton m_delete;
    CXPButton m_openFolder;
};
