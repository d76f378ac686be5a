/*
 * Finds a DATA resource in the executable's own module and exposes its bytes either as a view or
 * wrapped in a read-only stream.
 */
#include "resources/DataResource.h"
#include "resources/StreamAdapters.h"

std::string_view FindDataResource(WORD id)
{
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"DATA");
    if (!info)
        return {};
    HGLOBAL loaded = ::LoadResource(module, info);
    DWORD size = ::SizeofResource(module, info);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data)
        return {};
    // The view points into the loaded module image, so it stays valid while the module is loaded.
    return std::string_view(static_cast<const char*>(data), size);
}

TRefPtr<IStream> OpenDataResource(WORD id)
{
    std::string_view bytes = FindDataResource(id);
    // Missing is tested by a null data pointer, not by emptiness, so a zero-size resource still
    // gives an empty stream.
    if (bytes.data() == nullptr)
        return {};
    return CStreamOnFixedBuffer::Create(bytes.data(), bytes.size());
}
