#pragma once
// The dialog that adds a registry root and path to the user's ignore list,
// in a chosen category.
#include "ui/BaseDlg.h"
#include "base/Unique.h"

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS".
inline constexpr const wchar_t* kIgnoreRootNames[] = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER",
                                                      L"HKEY_LOCAL_MACHINE", L"HKEY_USERS"};

// The entry the dialog makes: the root, a backslash, the path (trimmed) and
// a vertical bar, in lower case as the list keeps its entries. Empty when the
// path is empty after trimming.
std::wstring IgnoreEntryForPath(const std::wstring& root, const std::wstring& typedPath);

class CAddRegItemDlg : public CBaseDlg {
public:
    explicit CAddRegItemDlg(HWND owner);

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnDpiChanged(UINT dpi) override;

private:
    void OnOk();
    void MakeBoldFont();

    UniqueFont m_bold;
};
