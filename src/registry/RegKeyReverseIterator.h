#pragma once
// Every subkey below the parent's current key, deepest first: a key is
// presented after all its subkeys. Indexes are walked downwards, so a
// subkey that disappears (for example one deleted after it was presented)
// never shifts the keys still to come.
#include "registry/BaseKeyIterator.h"

class CRegKeyReverseIterator : public CBaseKeyIterator {
public:
    CRegKeyReverseIterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch,
                           ACCESS_MASK access = KEY_ALL_ACCESS);
    ~CRegKeyReverseIterator() override;

    int Step() override;
    void Restart() override;
    // Names are pruned inside Step, before a key is opened.
    bool IsExcluded() override { return false; }

    const CNtRegKey& GetCurrent() const override;

protected:
    // A link one level deeper, below creator's current key.
    explicit CRegKeyReverseIterator(CRegKeyReverseIterator& creator);
    // Fetches the next child name (index downwards) into Name.
    virtual int EnumNext();
    virtual std::unique_ptr<CRegKeyReverseIterator> CreateChild();
    const CBaseIterator* Creator() const override { return m_creator; }

    const CBaseIterator* PresentingChild() const override;
    const CNtRegKey& ParentKey() const;
    CRegKeyReverseIterator* GetCreator() const noexcept { return m_creator; }

    CRegKeyReverseIterator* m_creator = nullptr;
    std::unique_ptr<CRegKeyReverseIterator> m_child;
    bool m_childCurrent = false;
    ULONG m_index = 0; // the next name is at m_index - 1
};
