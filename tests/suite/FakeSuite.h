#pragma once
// A stand-in for the suite library's seven entry points, scripted by the
// test, that counts instances made and released and records the calls.
#include "app/SuiteBinding.h"
#include <atomic>
#include <functional>
#include <string>
#include <vector>

struct FakeSuiteScript {
    INT_PTR createResult = 1;
    DWORD checkResult = 0;
    std::wstring available = L"2.3.125";
    DWORD downloadResult = 0;
    ULONGLONG downloadTotal = 4096;
    int progressSteps = 4;
    // Called in the download after each progress step (e.g. to cancel).
    std::function<void(int step)> onProgressStep;
    bool throwInCheck = false;
    // syncFile: the result per remote name (default 0), and a hook that runs first.
    std::function<DWORD(const std::wstring& remoteName)> sync;
    BOOL openResult = TRUE;
};

struct FakeSuiteLog {
    std::atomic<int> created{0};
    std::atomic<int> released{0};
    std::vector<std::wstring> syncs;            // "local|product|remote"
    std::vector<std::wstring> opened;           // "lang|product|partner|key"
    bool openedInMta = false;
    bool downloadCancelled = false;
};

// Installs the fake for the test's scope.
class FakeSuite {
public:
    FakeSuite();
    ~FakeSuite();
    FakeSuiteScript script;
    FakeSuiteLog log;
    const CSuiteBinding& Binding() const { return m_binding; }

private:
    CSuiteBinding m_binding;
};
