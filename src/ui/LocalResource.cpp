/*
 * Finds raw resource bytes in a module, and looks up dialog templates first through an optional
 * process-wide provider before falling back to the executable.
 */
#include "ui/LocalResource.h"

namespace {
const ILocalResource* g_provider = nullptr;
} // namespace

ResourceBytes FindModuleResource(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    // A null module means the executable itself.
    if (!module)
        module = ::GetModuleHandleW(nullptr);
    HRSRC info = ::FindResourceW(module, name, type);
    if (!info)
        return {};
    HGLOBAL loaded = ::LoadResource(module, info);
    if (!loaded)
        return {};
    // An empty result means the resource was not found or could not be loaded.
    return {::LockResource(loaded), ::SizeofResource(module, info)};
}

ResourceBytes CModuleLocalResource::FindLocalResource(LPCWSTR name, LPCWSTR type) const
{
    if (!m_module)
        return {};
    return FindModuleResource(m_module, name, type);
}

void SetLocalResourceProvider(const ILocalResource* provider) noexcept
{
    // The provider is only pointed to, never deleted; null turns the lookup off.
    g_provider = provider;
}

const ILocalResource* LocalResourceProvider() noexcept
{
    return g_provider;
}

ResourceBytes FindDialogTemplate(int templateId)
{
    if (g_provider) {
        // A provider that finds nothing gives an empty result, and the lookup falls through to the
        // executable.
        if (ResourceBytes local = g_provider->FindLocalResource(MAKEINTRESOURCEW(templateId), RT_DIALOG))
            return local;
    }
    return FindModuleResource(nullptr, MAKEINTRESOURCEW(templateId), RT_DIALOG);
}
