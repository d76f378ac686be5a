#pragma once
// The classes view: the current user's classes (HKEY_CURRENT_USER
// SOFTWARE\Classes), then the machine's (HKEY_LOCAL_MACHINE SOFTWARE\Classes).
// A class registered in both places is visited twice.
#include "registry/MultiIterator.h"
#include "registry/RegKeyStaticIterator.h"

class CRegKeyClassesRoot : public TMultiIterator<CNtRegKey> {
public:
    CRegKeyClassesRoot(const CWhiteListFilter* filter, LogBatchPtr batch, ACCESS_MASK access = KEY_ALL_ACCESS);
};
