#pragma once
// A registry subtree written out as text, to compare before and after.
#include "base/Windows.h"
#include <functional>
#include <string>

// Every key and value below root\path (path may be empty), in a fixed order,
// data in hex: what an export holds. Names keep their case: a restore that
// gives a name back in another spelling has not restored it. A key for which
// `skip` answers true is left out with everything below it.
void DumpRegistryTree(HKEY root, const std::wstring& path, std::wstring& out,
                      const std::function<bool(const std::wstring& path)>& skip = {});
