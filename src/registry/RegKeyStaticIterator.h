#pragma once
// Fixed keys: below the parent's current key, or below a predefined root.
#include "registry/BaseKeyIterator.h"

// The fixed subkey Name below the parent link's current key.
class CRegKeyStaticIterator : public CBaseSingleKeyIterator {
public:
    CRegKeyStaticIterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch, std::wstring_view name,
                          ACCESS_MASK access = KEY_ALL_ACCESS);

protected:
    int OpenCurrent() override;
};

// A fixed subkey below a predefined root, without parent link; the root is
// opened each time the key is. Name = "<full root name>\<subkey>".
class CRegKeyStaticIteratorWithRoot : public CBaseSingleKeyIterator {
public:
    CRegKeyStaticIteratorWithRoot(HKEY root, std::wstring_view subKey, const CWhiteListFilter* filter,
                                  LogBatchPtr batch, ACCESS_MASK access = KEY_ALL_ACCESS);

protected:
    int OpenCurrent() override;

private:
    HKEY m_root;
    std::wstring m_subKey;
};
