#pragma once
// XmlLite ships with Windows (and Wine) but mingw has no import library for
// it: CreateXmlReader is bound at run time from xmllite.dll, once per process.
#include "base/Windows.h"
#include <objidl.h>
#include <xmllite.h>

// Creates a reader (IID_IXmlReader) with one reference owned by the caller.
// Returns the reader's HRESULT, or the Win32 error of loading the DLL or
// finding the export as an HRESULT.
HRESULT CreateXmlLiteReader(IXmlReader** reader);
