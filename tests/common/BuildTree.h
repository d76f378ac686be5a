#pragma once
// Files of the build tree as Windows sees them: under Wine the tree lies on
// no drive (the test prefix has no Z:), so the host path is turned into
// Wine's \\?\unix\ form.
#include <string>

std::wstring BuildTreePath(const char* hostPath);
