#pragma once
// Giving an existing key another spelling of its name. Registry names compare
// without regard to case, so a key cannot simply be made again beside itself:
// its tree goes to a temporary sibling, the key is deleted, made again under
// the new spelling and the tree copied back.
#include "logs/DebuggingLog.h"
#include "registry/NtRegKey.h"
#include <string_view>

// Renames the subkey currentName of parent to name (the same name in another
// case), keeping every subkey and value. Each copy is checked before what it
// copies is deleted. On a failure the key is made to hold its whole tree
// again (under either spelling) and the temporary copy goes; when even that
// fails, the temporary copy stays and the exception names it. Throws
// CErrorCodeException (NT status) or CMessageException.
void RespellKey(const CNtRegKey& parent, std::wstring_view currentName, std::wstring_view name, CLogBatch* batch);
