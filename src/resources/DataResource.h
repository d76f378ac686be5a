#pragma once
// Data resources (type "DATA") built into the running program.
#include "base/UnknownFoundation.h"
#include <objidl.h>
#include <string_view>

// The bytes of DATA resource `id` in the program's own module; empty when
// the program carries no such resource.
std::string_view FindDataResource(WORD id);
// A read-only stream over that resource; null when it is missing.
TRefPtr<IStream> OpenDataResource(WORD id);
