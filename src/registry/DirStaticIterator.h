#pragma once
// A fixed folder as a link with one item, present only when the folder exists.
#include "registry/ScanIterator.h"

using IDirIterator = IScanIterator<std::wstring>;

class CDirStaticIterator : public IDirIterator {
public:
    // Trailing backslashes of path are dropped; the filter (cloned) may be null.
    CDirStaticIterator(std::wstring_view path, LogBatchPtr batch, const CWhiteListFilter* filter = nullptr);

    int Step() override;
    // Armed only when the folder exists at this moment.
    void Restart() override;
    // The folder path, without a trailing backslash.
    const std::wstring& GetCurrent() const override { return m_name; }

private:
    bool m_armed = false;
};
