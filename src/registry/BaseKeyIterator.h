#pragma once
// The base of key links: the current item is an open key.
#include "registry/NtRegKey.h"
#include "registry/ScanIterator.h"

using IKeyIterator = IScanIterator<CNtRegKey>;

class CBaseKeyIterator : public IKeyIterator {
public:
    const CNtRegKey& GetCurrent() const override { return m_key; }

protected:
    CBaseKeyIterator(CBaseIterator* parent, bool ownsParent, LogBatchPtr batch, ACCESS_MASK access)
        : IKeyIterator(parent, ownsParent, std::move(batch)), m_access(access)
    {
    }

    // Opens name (Name by default) below parentKey with Access into Key and
    // records the status. A key that is not there is skipped silently (2);
    // any other failure is logged, then skipped.
    int OpenItem(const CNtRegKey& parentKey);
    int OpenItem(const CNtRegKey& parentKey, std::wstring_view name);

    CNtRegKey m_key;
    ACCESS_MASK m_access;
};

// Links with one item: Restart arms the link, Step opens the item once.
class CBaseSingleKeyIterator : public CBaseKeyIterator {
public:
    int Step() override;
    void Restart() override { m_armed = true; }

protected:
    using CBaseKeyIterator::CBaseKeyIterator;
    virtual int OpenCurrent() = 0;

private:
    bool m_armed = false;
};

// A fixed name as links keep it: backslashes stripped at both ends.
std::wstring StripBackslashes(std::wstring_view name);
