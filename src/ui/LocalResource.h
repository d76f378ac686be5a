#pragma once
// Resources a dialog looks up before the program's own: the application's
// local-resource provider holds a resource module (a translated or branded
// set of dialog templates), or none.
#include "base/Windows.h"
#include <cstddef>

// A resource's bytes inside a loaded module (valid while the module is).
struct ResourceBytes {
    const void* data = nullptr;
    DWORD size = 0;
    explicit operator bool() const noexcept { return data != nullptr; }
};

class ILocalResource {
public:
    virtual ~ILocalResource() = default;
    // The named resource of the given type in the module held; empty when
    // there is no module or it has no such resource.
    virtual ResourceBytes FindLocalResource(LPCWSTR name, LPCWSTR type) const = 0;
};

// A provider over one module (not owned; may be null).
class CModuleLocalResource : public ILocalResource {
public:
    explicit CModuleLocalResource(HMODULE module = nullptr) noexcept : m_module(module) {}
    ResourceBytes FindLocalResource(LPCWSTR name, LPCWSTR type) const override;
    void SetModule(HMODULE module) noexcept { m_module = module; }

private:
    HMODULE m_module;
};

// The bytes of a resource of a module (the program's own for null).
ResourceBytes FindModuleResource(HMODULE module, LPCWSTR name, LPCWSTR type);

// The application's provider, set once at start-up (null: none); the
// provider must outlive every dialog.
void SetLocalResourceProvider(const ILocalResource* provider) noexcept;
const ILocalResource* LocalResourceProvider() noexcept;

// A dialog template: through the provider first, then the program's own
// resources. Empty when neither has it.
ResourceBytes FindDialogTemplate(int templateId);
