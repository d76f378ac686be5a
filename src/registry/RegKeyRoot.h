#pragma once
// A predefined root as the first link of a chain.
#include "registry/BaseKeyIterator.h"

class CRegKeyRoot : public CBaseSingleKeyIterator {
public:
    // Opens the root at once with full access (throws as OpenRootKey). The
    // filter is the building scanner's whitelist filter (cloned; may be null).
    CRegKeyRoot(HKEY root, const CWhiteListFilter* filter, LogBatchPtr batch);

protected:
    int OpenCurrent() override { return kStepItem; } // open since construction
};
