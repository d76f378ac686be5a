#pragma once
// The base of value links: the values of the parent link's current key,
// optionally restricted by a flat controller. One value buffer per link is
// reused for every value read.
#include "registry/BaseKeyIterator.h"
#include "registry/IteratorCtrl.h"
#include "registry/NtRegValue.h"

class CBaseValueIterator : public CBaseIterator {
public:
    int Step() override;
    void Restart() override;
    // The key whose values are read.
    IKeyIterator* GetKeyLink() const noexcept { return static_cast<IKeyIterator*>(m_parent); }
    // The current value's full path: the key's path + the name, or "(Default)".
    void GetPath(std::wstring& path) const override;

protected:
    CBaseValueIterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch,
                       TRefPtr<IFlatIteratorCtrl> controller);

    // The per-class type test of the value in m_value: 0 makes it the
    // current item, 1 skips it, anything else is returned from Step.
    virtual int AcceptValue(ULONG type, ULONG dataSize) = 0;

    // The text of a string value: every stored character (an odd last byte
    // is the low half of a character).
    std::wstring_view StoredText() const;

    CNtRegValue m_value;

private:
    int NextValue();

    TRefPtr<IFlatIteratorCtrl> m_controller;
    TRefPtr<ISubsetIterator> m_subset;
    const CNtRegKey* m_key = nullptr;
    ULONG m_index = 0;
    LONG m_valueCount = -1;
};
