/*
 * Binds CreateXmlReader from xmllite.dll at run time through a function-local static and makes
 * readers through it. Including initguid.h first makes the GUID declarations in xmllite.h define
 * IID_IXmlReader in this file.
 */
#include <initguid.h>
#include "resources/XmlLiteReader.h"
#include "base/Unique.h"

namespace {

using CreateXmlReaderFn = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

struct XmlLiteBinding {
    UniqueModule module;
    CreateXmlReaderFn create = nullptr;
    HRESULT status = S_OK;
};

const XmlLiteBinding& Binding()
{
    // The DLL stays loaded for the rest of the run; readers may outlive any
    // one caller.
    static const XmlLiteBinding binding = [] {
        XmlLiteBinding b;
        b.module.reset(::LoadLibraryW(L"xmllite.dll"));
        if (!b.module) {
            b.status = HRESULT_FROM_WIN32(::GetLastError());
            return b;
        }
        b.create = reinterpret_cast<CreateXmlReaderFn>(::GetProcAddress(b.module.get(), "CreateXmlReader"));
        if (!b.create)
            b.status = HRESULT_FROM_WIN32(::GetLastError());
        return b;
    }();
    return binding;
}

} // namespace

HRESULT CreateXmlLiteReader(IXmlReader** reader)
{
    if (!reader)
        return E_POINTER;
    *reader = nullptr;
    const XmlLiteBinding& b = Binding();
    if (!b.create)
        return FAILED(b.status) ? b.status : E_FAIL;
    return b.create(IID_IXmlReader, reinterpret_cast<void**>(reader), nullptr);
}
