#pragma once
// Brand data: the named images and the theme a brand can replace. A name is
// looked up in the packaged resources of the brand packet file, then in the
// brand folder by the name's file pattern, then among the program's own
// images. Damaged brand files are never fatal: each is logged once in the
// debugging log batch "Brand data" and the next candidate is used.
#include "base/Windows.h"
#include <objidl.h>
#include <gdiplus.h>
#include "resources/PacketFile.h"
#include "logs/DebuggingLog.h"
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A decoded image and the scale (percent) it was drawn for. Sizes the user
// interface works with are logical: pixels * 100 / Scale.
struct CBrandImage {
    // The source stays alive as long as the image: GDI+ may read it lazily.
    TRefPtr<IStream> Source;
    std::unique_ptr<Gdiplus::Bitmap> Image;
    UINT Scale = 100;
    explicit operator bool() const noexcept { return Image != nullptr; }
};

class CBrandData {
public:
    // Limits beyond which a file is not accepted.
    static constexpr uint64_t kMaxPacketFileSize = 256ull * 1024 * 1024;
    static constexpr UINT kMaxImageSide = 8192;
    static constexpr uint64_t kMaxImagePixels = 32ull * 1024 * 1024;

    // The one packet class of a brand packet file: a named file.
    class CPackagedResource : public CPacket {
    public:
        static constexpr const wchar_t* kClassName = L"PackagedResource";
        const wchar_t* ClassName() const override { return kClassName; }
        void Exchange(CDataExchanger::Mode mode, CDataExchangeAgent& agent) override;

        std::wstring Name;
        std::vector<uint8_t> Data;
    };
    using PackagedResourcePtr = TRefPtr<CPackagedResource>;

    // The process-wide brand data.
    static CBrandData& Instance();

    CBrandData() = default;
    CBrandData(const CBrandData&) = delete;
    CBrandData& operator=(const CBrandData&) = delete;

    // Adds every packaged resource of the file to the map (a later resource
    // of the same name replaces an earlier one). A file that cannot be
    // opened, is larger than kMaxPacketFileSize or does not start with a
    // packet file header is ignored whole; damage further in ends the
    // reading, or skips one record, keeping what was read before. False
    // when nothing could be read.
    bool LoadPacketFile(const std::wstring& path);
    // The folder searched by file pattern; empty: none.
    void SetBrandFolder(std::wstring path);
    const std::wstring& BrandFolder() const noexcept { return m_folder; }
    // The module whose IMAGE resources are the built-in images; null (the
    // default): the program itself.
    void SetBuiltInModule(HMODULE module);
    // Forgets the packet's resources and the brand folder at the end of a
    // run; later lookups find only the built-in images.
    void Release();
    const std::map<std::wstring, PackagedResourcePtr, std::less<>>& Packaged() const noexcept { return m_packaged; }

    // The named resource as a readable stream, or null when no source has it.
    TRefPtr<IStream> OpenResource(std::wstring_view name);
    // Hands the sources of the named resource, in the order of OpenResource,
    // to `accept` until it takes one (returns true). `label` names the
    // source for the log. False when none was taken.
    using SourceAcceptor = std::function<bool(IStream& stream, const std::wstring& label, UINT scale)>;
    bool ForEachSource(std::wstring_view name, UINT windowScale, const SourceAcceptor& accept);
    // The named image decoded for a window of the given DPI: the first
    // candidate that decodes, in the order of OpenResource; among the
    // program's own images the smallest scale at or above the window's.
    // Empty when none decodes. Needs a running GDI+ session.
    CBrandImage OpenImage(std::wstring_view name, UINT windowDpi = 96);

    // Decodes a whole stream; on failure the result is empty and `reason`
    // says why ("empty", "does not decode", "too large (W x H)").
    static std::unique_ptr<Gdiplus::Bitmap> DecodeImage(IStream* stream, std::wstring& reason);

    // Writes a problem with brand files into the batch "Brand data", once
    // per text.
    void LogOnce(const std::wstring& text);

private:
    // A source that may hold the resource, tried in order.
    struct Candidate {
        std::wstring label;      // for the log: file path, packet or built-in id
        UINT scale = 100;
        std::function<TRefPtr<IStream>()> open;
    };
    std::vector<Candidate> Candidates(std::wstring_view name, UINT windowScale) const;

    std::wstring m_folder;
    HMODULE m_builtIn = nullptr;
    std::map<std::wstring, PackagedResourcePtr, std::less<>> m_packaged;
    LogBatchPtr m_batch;
    std::set<std::wstring> m_logged;
};
