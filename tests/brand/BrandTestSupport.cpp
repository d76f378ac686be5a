/*
 * Builds inputs for the brand tests: PNGs encoded by GDI+, packet files written through
 * CPacketFile into memory, the record offsets of such files, and streams over copies of bytes. A
 * global gtest environment keeps GDI+ started from before the first test until after the last,
 * which every image encode and decode in the test program needs.
 */
#include "BrandTestSupport.h"
#include "base/GdiplusSession.h"
#include "base/Unique.h"
#include "common/BuildTree.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <shlwapi.h>

namespace {

class GdiplusEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_session = StartGdiplus();
    }
    void TearDown() override { m_session.reset(); }

private:
    UniqueGdiplus m_session;
};

// Registering during static initialization hands the environment to gtest, which runs its SetUp
// before any test; the constant exists only so that the registration runs.
[[maybe_unused]] ::testing::Environment* const kGdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

std::string ReadAll(IStream* stream)
{
    LARGE_INTEGER zero{};
    // Writers leave the position at the end, so reading starts by rewinding. The loop ends on a
    // failed read or a read of zero bytes.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::string bytes;
    char buffer[4096];
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

TRefPtr<IStream> NewMemoryStream()
{
    IStream* stream = nullptr;
    ::CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    return TRefPtr<IStream>::Adopt(stream);
}

} // namespace

HMODULE BrandFixtureModule()
{
    // The module is loaded once, on the first call, as a data file, so its resources can be read
    // without running any of its code.
    static const UniqueModule module(
        ::LoadLibraryExW(BuildTreePath(KV_BRAND_FIXTURES_HOST).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    return module.get();
}

std::string EncodePng(UINT width, UINT height)
{
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::vector<uint8_t> buffer(size);
    // GetImageEncoders fills one block with the codec array and the strings it points to, which is
    // why the buffer is sized in bytes by GetImageEncodersSize.
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, encoders);
    CLSID png{};
    for (UINT i = 0; i < count; ++i)
        if (std::wcscmp(encoders[i].MimeType, L"image/png") == 0)
            png = encoders[i].Clsid;
    Gdiplus::Bitmap bitmap(static_cast<INT>(width), static_cast<INT>(height), PixelFormat32bppARGB);
    TRefPtr<IStream> stream = NewMemoryStream();
    EXPECT_EQ(bitmap.Save(stream.get(), &png, nullptr), Gdiplus::Ok);
    return ReadAll(stream.get());
}

std::string BuildPacketFile(const std::vector<std::pair<std::wstring, std::string>>& resources)
{
    TRefPtr<IStream> stream = NewMemoryStream();
    CPacketFile file;
    file.OpenWrite(stream.get(), {{L"ContentType", L"Brand data"}});
    for (const auto& [name, data] : resources) {
        TRefPtr<CBrandData::CPackagedResource> resource = MakeRef<CBrandData::CPackagedResource>();
        resource->Name = name;
        resource->Data.assign(data.begin(), data.end());
        file.WritePacket(*resource);
    }
    file.Close();
    return ReadAll(stream.get());
}

std::vector<size_t> RecordStarts(const std::string& bytes)
{
    std::vector<size_t> starts;
    size_t at = 0;
    while (at + 16 <= bytes.size()) {
        starts.push_back(at);
        uint32_t length;
        std::memcpy(&length, bytes.data() + at + 4, 4);
        // A record is a 16-byte header with its length field at offset 4, then the payload, then
        // padding that makes payload plus 24 a multiple of 16, then 8 more bytes. For length 10,
        // 34 % 16 = 2 gives 14 bytes of padding and a 48-byte step. The loop stops once fewer than
        // 16 bytes remain.
        at += 16 + length + (16 - (length + 24) % 16) % 16 + 8;
    }
    return starts;
}

TRefPtr<IStream> StreamOver(const std::string& bytes)
{
    IStream* stream = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    return TRefPtr<IStream>::Adopt(stream);
}
