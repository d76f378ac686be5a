#pragma once
// One key given by a caller, as an iterator (for example to hand a key to a
// validator that walks below it). Opened for reading.
#include "registry/BaseKeyIterator.h"

class CSingleKeyIterator : public CBaseSingleKeyIterator {
public:
    // An open key of the caller's (borrowed; it must outlive the link), with
    // its path as Name.
    CSingleKeyIterator(const CNtRegKey& key, std::wstring_view path, LogBatchPtr batch);
    // The current key of another key link. The link is not a parent: this
    // link's walk never advances it. Its path and filter state are taken over.
    CSingleKeyIterator(const IKeyIterator& source, LogBatchPtr batch);

    void GetPath(std::wstring& path) const override;
    bool IsExcluded() override; // the caller chose the key: never excluded
    void RefreshFilter() override;

protected:
    int OpenCurrent() override;

private:
    const CNtRegKey* m_sourceKey = nullptr;
    const IKeyIterator* m_source = nullptr;
};
