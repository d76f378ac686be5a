#pragma once
// The subkeys below the parent's current key, chosen by a controller and
// walked as deep as the controller says. Each level below the first is a
// child link made by CreateChild; while a child has a current item, the
// link answers for its deepest such descendant, so the chain presents one
// current key at a time.
#include "registry/BaseKeyIterator.h"
#include "registry/IteratorCtrl.h"

class CRegKeyIterator : public CBaseKeyIterator {
public:
    CRegKeyIterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch, TRefPtr<IIteratorCtrl> controller,
                    ACCESS_MASK access = KEY_ALL_ACCESS);
    ~CRegKeyIterator() override;

    int Step() override;
    void Restart() override;
    // Names are pruned inside Step, before a key is opened.
    bool IsExcluded() override { return false; }

    const CNtRegKey& GetCurrent() const override;

protected:
    // A link one level deeper, below this link's current key.
    CRegKeyIterator(CRegKeyIterator& creator, TRefPtr<IIteratorCtrl> controller);
    // Fetches the next child name into Name: 0, or 1 / 2 as Step returns them.
    virtual int EnumNext();
    virtual std::unique_ptr<CRegKeyIterator> CreateChild(TRefPtr<IIteratorCtrl> controller);
    const CBaseIterator* Creator() const override { return m_creator; }

    const CBaseIterator* PresentingChild() const override;
    const CNtRegKey& ParentKey() const;

    CRegKeyIterator* m_creator = nullptr; // for child links: the link one level up
    TRefPtr<IIteratorCtrl> m_controller;
    TRefPtr<ISubsetIterator> m_subset;
    std::unique_ptr<CRegKeyIterator> m_child;
    bool m_childCurrent = false;
    ULONG m_index = 0;
    LONG m_subKeyCount = -1;
};
