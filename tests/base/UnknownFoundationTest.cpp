/*
 * Checks CUnknownFoundation composed from a base, a count policy, an interface chain and a delete
 * policy: CRefCount counts and deletes at zero, COneCount with CDontDelete always reports 1 and
 * leaves destruction to the object's scope, and CChainIFaceWithIID links answer QueryInterface for
 * their IIDs.
 */
#include "base/UnknownFoundation.h"
#include <gtest/gtest.h>
#include <objidl.h>

namespace {

// Counts CSample destructor runs; every test that reads it sets it to 0 first.
int g_destroyed = 0;

class CSample : public IUnknownNoQI {
public:
    virtual ~CSample() { ++g_destroyed; }
};

// An object answering IUnknown, ISequentialStream and IStream.
class CStreamLike : public IStream {
public:
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
};

using CStreamLikeObject =
    CUnknownFoundation<CStreamLike, CRefCount,
                       CChainIFaceWithIID<IStream, &IID_IStream,
                                          CChainIFaceWithIID<ISequentialStream, &IID_ISequentialStream>>>;

} // namespace

TEST(UnknownFoundation, CountsAndDeletesAtZero)
{
    g_destroyed = 0;
    {
        // Two references give a count of 2, so the AddRef here returns 3 and the Release returns
        // 2; both references going out of scope then delete the object once.
        TRefPtr<CSample> a = MakeRef<CSample>();
        TRefPtr<CSample> b = a;
        EXPECT_EQ(a->AddRef(), 3u);
        EXPECT_EQ(a->Release(), 2u);
    }
    EXPECT_EQ(g_destroyed, 1);
}

TEST(UnknownFoundation, EmbeddedObjectsAreNeverDeleted)
{
    g_destroyed = 0;
    {
        // Built on the stack, so CDontDelete makes Release never delete it and COneCount keeps
        // every count at 1.
        CUnknownFoundation<CSample, COneCount, CIUnknownOnly, CDontDelete> embedded;
        EXPECT_EQ(embedded.AddRef(), 1u);
        EXPECT_EQ(embedded.Release(), 1u);
        EXPECT_EQ(embedded.Release(), 1u);
        EXPECT_EQ(g_destroyed, 0);
    }
    EXPECT_EQ(g_destroyed, 1); // by its own scope only
}

TEST(UnknownFoundation, AnswersItsChainOfInterfaces)
{
    TRefPtr<IStream> stream(new CStreamLikeObject());
    void* out = nullptr;
    ASSERT_EQ(stream->QueryInterface(IID_ISequentialStream, &out), S_OK);
    static_cast<ISequentialStream*>(out)->Release();
    // IUnknown is answered even though the chain names only IStream and ISequentialStream.
    ASSERT_EQ(stream->QueryInterface(IID_IUnknown, &out), S_OK);
    static_cast<IUnknown*>(out)->Release();
    // An interface outside the chain fails, and the out pointer is cleared, as COM requires.
    EXPECT_EQ(stream->QueryInterface(IID_IPersist, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}
