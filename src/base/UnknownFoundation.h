#pragma once
// Reference counting in the manner of COM. An implementation class derives
// from its interfaces (IUnknown-based, or IUnknownNoQI when nobody asks for
// other interfaces) and is instantiated as
//     CUnknownFoundation<CImpl, Counting, Interfaces, Releasing>
// A creator returns an object holding one reference that the receiver owns
// (TRefPtr::Adopt); whoever stores a pointer adds a reference.
#include "base/Windows.h"
#include <unknwn.h>
#include <atomic>
#include <type_traits>
#include <utility>

// AddRef/Release without QueryInterface.
struct IUnknownNoQI {
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknownNoQI() = default;
};

// ---- counting policies ----
// Counter starting at 0, changed atomically.
class CRefCount {
public:
    ULONG Increment() noexcept { return ++m_count; }
    ULONG Decrement() noexcept { return --m_count; }

private:
    std::atomic<ULONG> m_count{0};
};

// For objects that are never counted (embedded or static): always 1.
class COneCount {
public:
    ULONG Increment() noexcept { return 1; }
    ULONG Decrement() noexcept { return 1; }
};

// ---- interface policies ----
// Answers IUnknown only.
struct CIUnknownOnly {
    template <class T>
    static bool Find(T* self, REFIID iid, void** out) noexcept
    {
        if (!IsEqualIID(iid, IID_IUnknown))
            return false;
        *out = static_cast<IUnknown*>(self);
        return true;
    }
};

// One link of a chain of interfaces: answers `iid` with the object seen as
// `I`, otherwise asks the next link.
template <class I, const IID* Iid, class Next = CIUnknownOnly>
struct CChainIFaceWithIID {
    template <class T>
    static bool Find(T* self, REFIID iid, void** out) noexcept
    {
        if (IsEqualIID(iid, *Iid)) {
            *out = static_cast<I*>(self);
            return true;
        }
        return Next::template Find<T>(self, iid, out);
    }
};

// The same for interfaces that name their own identifier (I::Iid()).
template <class I, class Next = CIUnknownOnly>
struct CChainIFace {
    template <class T>
    static bool Find(T* self, REFIID iid, void** out) noexcept
    {
        if (IsEqualIID(iid, I::Iid())) {
            *out = static_cast<I*>(self);
            return true;
        }
        return Next::template Find<T>(self, iid, out);
    }
};

// ---- release policies ----
struct CDeleteThis {
    template <class T>
    static void OnZero(T* self) noexcept { delete self; }
};

struct CDontDelete {
    template <class T>
    static void OnZero(T*) noexcept {}
};

// Calls the object's own FinalRelease() (the owner's release routine).
struct CCustomRelease {
    template <class T>
    static void OnZero(T* self) noexcept { self->FinalRelease(); }
};

template <class Impl, class Counting = CRefCount, class Interfaces = CIUnknownOnly,
          class Releasing = CDeleteThis>
class CUnknownFoundation final : public Impl {
public:
    template <class... Args>
    explicit CUnknownFoundation(Args&&... args) : Impl(std::forward<Args>(args)...) {}

    ULONG STDMETHODCALLTYPE AddRef() override { return m_count.Increment(); }

    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = m_count.Decrement();
        if (left == 0)
            Releasing::OnZero(this);
        return left;
    }

    // Overrides IUnknown::QueryInterface when Impl has one; harmless otherwise.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!Interfaces::template Find<CUnknownFoundation>(this, iid, out))
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

private:
    Counting m_count;
};

// Same for objects with no interface beyond AddRef/Release.
template <class Impl, class Counting = CRefCount, class Releasing = CDeleteThis>
using IUnknownNoQIImp = CUnknownFoundation<Impl, Counting, CIUnknownOnly, Releasing>;

// Owning pointer to a reference-counted object.
template <class T>
class TRefPtr {
public:
    TRefPtr() noexcept = default;
    TRefPtr(std::nullptr_t) noexcept {}
    // Adds a reference (the caller keeps its own).
    TRefPtr(T* p) noexcept : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    TRefPtr(const TRefPtr& o) noexcept : TRefPtr(o.m_p) {}
    TRefPtr(TRefPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    TRefPtr(const TRefPtr<U>& o) noexcept : TRefPtr(static_cast<T*>(o.get())) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    TRefPtr(TRefPtr<U>&& o) noexcept : m_p(o.detach()) {}
    ~TRefPtr() { reset(); }

    TRefPtr& operator=(TRefPtr o) noexcept
    {
        std::swap(m_p, o.m_p);
        return *this;
    }

    // Takes over a reference that the caller already owns (a creator's result).
    static TRefPtr Adopt(T* p) noexcept
    {
        TRefPtr r;
        r.m_p = p;
        return r;
    }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    T* detach() noexcept { return std::exchange(m_p, nullptr); }
    void reset() noexcept
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    T** put() noexcept
    {
        reset();
        return &m_p;
    }

private:
    T* m_p = nullptr;
};

template <class T, class U>
bool operator==(const TRefPtr<T>& a, const TRefPtr<U>& b) noexcept { return a.get() == b.get(); }

// Creates a counted object and hands back its first reference.
template <class Impl, class... Args>
TRefPtr<Impl> MakeRef(Args&&... args)
{
    return TRefPtr<Impl>(new CUnknownFoundation<Impl>(std::forward<Args>(args)...));
}
