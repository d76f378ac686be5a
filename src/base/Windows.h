#pragma once
// The one way every engine file includes the Windows headers: NT status
// codes come from <ntstatus.h>, so <windows.h> must not define its subset.
#ifndef WIN32_NO_STATUS
#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#else
#include <windows.h>
#endif
#include <ntstatus.h>
#include <winternl.h>
