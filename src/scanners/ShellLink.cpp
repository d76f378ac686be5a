/*
 * Reads a shell link from an IStream in the file's own order and fills a CShellLinkInfo: the
 * header, then the item id list and the link information when the header's flags announce them,
 * then the string data, then the environment block when HasExpString is set. The readers share one
 * CLinkStream, so each must leave the position at the start of the next structure. They also share
 * the flags that ReadHeader stores in info. Every size taken from the file is checked against the
 * bytes left in the stream, or against the block it lies in, before it is used. A format error
 * throws CMessageException, and info keeps whatever was filled before the throw.
 */
#include "scanners/ShellLink.h"
#include "base/LoggingExceptions.h"
#include <shlobj.h>
#include <cstring>
#include <vector>

namespace {

// The header is read as one block of this many bytes, and its first DWORD must hold this same
// value.
constexpr ULONG kHeaderSize = 0x4C;
constexpr CLSID kLinkClsid = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// A LinkInfo smaller than this cannot hold the offsets ReadLinkInfo reads; the last of them sits
// at 24, and 24 + 4 = 28 = 0x1C.
constexpr DWORD kLinkInfoMinHeader = 0x1C;
// A LinkInfo header at least this long also carries the Unicode offsets at 28 and 32 (32 + 4 = 36
// = 0x24).
constexpr DWORD kLinkInfoUnicodeHeader = 0x24;
// LinkInfo flag bit; without it the block holds no volume id or local base path, and ReadLinkInfo
// stops after reading the flags.
constexpr DWORD kVolumeIdAndLocalBasePath = 0x1;
// A label offset equal to this value means the real label is Unicode, at an offset held in the
// next DWORD.
constexpr DWORD kVolumeLabelUnicodeMarker = 0x14;
// Size DWORD + signature DWORD + 260 ANSI bytes + 260 two-byte characters: 4 + 4 + 260 + 520 = 788
// = 0x314.
constexpr DWORD kEnvironmentBlockSize = 0x314;
constexpr DWORD kEnvironmentSignature = 0xA0000001;
// The fixed character count of each target field in the environment block, and the first buffer
// size Expand tries.
constexpr size_t kTargetChars = 260;

// Every format error ends the whole read by throwing, so no reader has to return a status.
[[noreturn]] void Fail(const wchar_t* text)
{
    throw CMessageException(text);
}

// Copying through memcpy lets a value be read at any byte offset, including ones not aligned for
// T.
template <class T>
T Load(const BYTE* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Two calls: the first only measures, the second converts. A failed measurement (0) gives an empty
// string rather than a throw. The explicit length means the input needs no terminator.
std::wstring FromAnsi(const char* text, size_t length)
{
    if (length == 0)
        return {};
    int chars = ::MultiByteToWideChar(CP_THREAD_ACP, 0, text, static_cast<int>(length), nullptr, 0);
    std::wstring out(static_cast<size_t>(chars > 0 ? chars : 0), L'\0');
    if (chars > 0)
        ::MultiByteToWideChar(CP_THREAD_ACP, 0, text, static_cast<int>(length), out.data(), chars);
    return out;
}

// The stream as the reader sees it: exact reads, forward skips, and the
// number of bytes left (so that no size read from the file is trusted).
class CLinkStream {
public:
    // Measures the end by seeking there and back, so reading starts where the caller left the
    // stream.
    explicit CLinkStream(IStream* stream) : m_stream(stream)
    {
        ULONGLONG start = Seek(0, STREAM_SEEK_CUR);
        m_end = Seek(0, STREAM_SEEK_END);
        Seek(static_cast<LONGLONG>(start), STREAM_SEEK_SET);
    }

    // A short read fails just like an error result does; callers can rely on getting exactly size
    // bytes.
    void Read(void* buffer, ULONG size)
    {
        ULONG read = 0;
        HRESULT hr = m_stream->Read(buffer, size, &read);
        if (FAILED(hr) || read != size)
            Fail(L"failed to read expected block");
    }
    template <class T>
    T Read()
    {
        T value;
        Read(&value, sizeof value);
        return value;
    }
    // No bound check here; a skip past the end shows up as a short read on the next Read.
    void Skip(ULONGLONG size) { Seek(static_cast<LONGLONG>(size), STREAM_SEEK_CUR); }
    // Clamped to 0 when the position lies past the end, so a caller's subtraction cannot wrap.
    ULONGLONG Remaining()
    {
        ULONGLONG position = Seek(0, STREAM_SEEK_CUR);
        return position < m_end ? m_end - position : 0;
    }

private:
    // Returns the new absolute position; a failed seek throws the HRESULT instead of returning.
    ULONGLONG Seek(LONGLONG move, DWORD origin)
    {
        LARGE_INTEGER distance;
        distance.QuadPart = move;
        ULARGE_INTEGER position{};
        HRESULT hr = m_stream->Seek(distance, origin, &position);
        if (FAILED(hr))
            throw CErrorCodeException(static_cast<DWORD>(hr), ERRKIND_HRESULT);
        return position.QuadPart;
    }

    IStream* m_stream;
    // The absolute end of the stream, measured once in the constructor.
    ULONGLONG m_end = 0;
};

// Checks the size field, the link class id, and three fields that must be zero before anything
// else is trusted; only the flags at offset 20 are kept.
void ReadHeader(CLinkStream& stream, CShellLinkInfo& info)
{
    BYTE header[kHeaderSize];
    stream.Read(header, sizeof header);
    bool sane = Load<DWORD>(header) == kHeaderSize && std::memcmp(header + 4, &kLinkClsid, sizeof kLinkClsid) == 0 &&
                Load<WORD>(header + 66) == 0 && Load<DWORD>(header + 68) == 0 && Load<DWORD>(header + 72) == 0;
    if (!sane)
        Fail(L"header sanity check failed");
    info.linkFlags = Load<DWORD>(header + 20);
}

// An item id list is handed to the shell only when its items end, with the
// terminator, inside the block the file gave for it.
bool IsWellFormedIdList(const std::vector<BYTE>& list)
{
    // Example: a 6-byte list holding an item of size 4 and then a zero WORD ends well and returns
    // true. An item size of 8 overruns the 6 bytes and returns false, and so does an empty list. A
    // size below 2 is rejected, so the position always advances.
    size_t position = 0;
    while (position + sizeof(WORD) <= list.size()) {
        WORD size = Load<WORD>(list.data() + position);
        if (size == 0)
            return true;
        if (size < sizeof(WORD) || size > list.size() - position)
            return false;
        position += size;
    }
    return false;
}

void ReadIdList(CLinkStream& stream, CShellLinkInfo& info)
{
    // The WORD size is checked against the bytes left before anything is allocated or read.
    WORD size = stream.Read<WORD>();
    if (size > stream.Remaining())
        Fail(L"invalid structure size");
    std::vector<BYTE> list(size);
    if (size)
        stream.Read(list.data(), size);
    // A malformed list is dropped without an error; the stream is already past it, so the later
    // structures still read.
    if (!IsWellFormedIdList(list))
        return;
    wchar_t path[MAX_PATH] = {};
    // idListPath stays empty when the shell cannot turn the list into a file system path.
    if (::SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(list.data()), path))
        info.idListPath = path;
}

// The LinkInfo structure, read whole; every offset in it is checked against
// its size before use.
class CLinkInfoBlock {
public:
    // The size DWORD counts itself, so only size - 4 more bytes follow. The block is stored whole
    // so that its internal offsets are relative to m_data. The minimum check runs first, so the
    // subtraction cannot wrap.
    explicit CLinkInfoBlock(CLinkStream& stream)
    {
        DWORD size = stream.Read<DWORD>();
        if (size < kLinkInfoMinHeader || size - sizeof(DWORD) > stream.Remaining())
            Fail(L"invalid structure size");
        m_data.resize(size);
        std::memcpy(m_data.data(), &size, sizeof size);
        stream.Read(m_data.data() + sizeof size, size - sizeof size);
    }

    // Written so that offset + 4 is never computed and cannot overflow. Example: for a 28-byte
    // block, offset 24 passes and offset 25 fails.
    DWORD Dword(size_t offset) const
    {
        if (offset > m_data.size() || m_data.size() - offset < sizeof(DWORD))
            Fail(L"invalid structure size");
        return Load<DWORD>(m_data.data() + offset);
    }
    // A string with no terminator stops at the end of the block, because strnlen is bounded by the
    // bytes left.
    std::wstring Ansi(size_t offset) const
    {
        if (offset >= m_data.size())
            Fail(L"invalid structure size");
        const char* text = reinterpret_cast<const char*>(m_data.data() + offset);
        size_t limit = m_data.size() - offset;
        return FromAnsi(text, strnlen(text, limit));
    }
    // Reads one character at a time through Load, since a file-given offset may be odd. It stops
    // at a NUL or at the last whole character in the block.
    std::wstring Unicode(size_t offset) const
    {
        if (offset >= m_data.size())
            Fail(L"invalid structure size");
        std::wstring text;
        for (size_t p = offset; p + sizeof(wchar_t) <= m_data.size(); p += sizeof(wchar_t)) {
            wchar_t c = Load<wchar_t>(m_data.data() + p);
            if (c == L'\0')
                break;
            text.push_back(c);
        }
        return text;
    }

private:
    std::vector<BYTE> m_data;
};

void ReadLinkInfo(CLinkStream& stream, CShellLinkInfo& info)
{
    CLinkInfoBlock block(stream);
    // The header size at offset 4 decides below whether the Unicode offsets exist; the flags are
    // at offset 8.
    DWORD headerSize = block.Dword(4);
    DWORD flags = block.Dword(8);
    if (!(flags & kVolumeIdAndLocalBasePath))
        return;
    DWORD volumeId = block.Dword(12);
    DWORD localBase = block.Dword(16);
    DWORD suffix = block.Dword(24);
    // With a shorter header these offsets read as 0, and the ANSI strings are used instead.
    DWORD localBaseUnicode = headerSize >= kLinkInfoUnicodeHeader ? block.Dword(28) : 0;
    DWORD suffixUnicode = headerSize >= kLinkInfoUnicodeHeader ? block.Dword(32) : 0;

    // The volume id fields are offsets relative to the volume id's own start. The sums are made in
    // size_t, so a large DWORD offset cannot wrap them.
    info.driveType = block.Dword(size_t(volumeId) + 4);
    info.driveSerialNumber = block.Dword(size_t(volumeId) + 8);
    DWORD labelOffset = block.Dword(size_t(volumeId) + 12);
    if (labelOffset == kVolumeLabelUnicodeMarker)
        info.volumeLabel = block.Unicode(size_t(volumeId) + block.Dword(size_t(volumeId) + 16));
    else
        info.volumeLabel = block.Ansi(size_t(volumeId) + labelOffset);

    // The Unicode base path is preferred when its offset is nonzero. The suffix is then appended
    // in whichever form is present.
    info.linkInfoPath = localBaseUnicode ? block.Unicode(localBaseUnicode) : block.Ansi(localBase);
    if (suffixUnicode)
        info.linkInfoPath += block.Unicode(suffixUnicode);
    else if (suffix)
        info.linkInfoPath += block.Ansi(suffix);
}

// The string data blocks in their order; only the arguments are kept.
void ReadStringData(CLinkStream& stream, CShellLinkInfo& info)
{
    using namespace ShellLinkFlags;
    // The strings appear in this fixed order, each present only when its flag is set. Each is a
    // WORD character count followed by its characters, two bytes each under IsUnicode; for
    // example, a count of 5 means 10 bytes. Every string but the arguments is skipped.
    const DWORD flags = info.linkFlags;
    for (DWORD flag : {HasName, HasRelativePath, HasWorkingDir, HasArguments, HasIconLocation}) {
        if (!(flags & flag))
            continue;
        WORD count = stream.Read<WORD>();
        if (flag != HasArguments) {
            stream.Skip((flags & IsUnicode) ? count * 2ull : count);
        } else if (flags & IsUnicode) {
            // The characters are read straight into the string's storage, which relies on wchar_t
            // being two bytes on Windows.
            info.arguments.assign(count, L'\0');
            stream.Read(info.arguments.data(), count * 2u);
        } else {
            std::string ansi(count, '\0');
            stream.Read(ansi.data(), count);
            info.arguments = FromAnsi(ansi.data(), ansi.size());
        }
        // Some writers count the terminating NUL.
        if (flag == HasArguments)
            info.arguments.resize(wcsnlen(info.arguments.c_str(), info.arguments.size()));
    }
}

// ExpandEnvironmentStringsW returns the characters needed, terminator included. Example: a result
// 300 characters long returns 301, which is more than 260, so the call is repeated with a
// 301-character buffer.
std::wstring Expand(const std::wstring& text)
{
    std::wstring out(kTargetChars, L'\0');
    DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), out.data(), static_cast<DWORD>(out.size()));
    if (needed > out.size()) {
        // Longer than the block's own buffer: expanded in full rather than cut.
        out.assign(needed, L'\0');
        needed = ::ExpandEnvironmentStringsW(text.c_str(), out.data(), needed);
    }
    // Zero means the call failed. A second call that still needs more than its buffer (the
    // environment changed in between) fails too.
    if (needed == 0 || needed > out.size())
        Fail(L"couldn't expand environment string");
    out.resize(wcsnlen(out.c_str(), out.size()));
    return out;
}

// The extra data blocks are walked up to the environment block, whatever
// blocks a writer put before it; the terminal block (size below 4) without
// one, or a block too small to hold its own header, fails the check.
void ReadEnvironmentBlock(CLinkStream& stream, CShellLinkInfo& info)
{
    // Each block whose signature does not match is skipped by its size less the 8 bytes already
    // read. A size below 8, which includes the terminal block, fails. Running out of stream fails
    // in Read.
    for (;;) {
        DWORD size = stream.Read<DWORD>();
        if (size < 2 * sizeof(DWORD))
            Fail(L"data block sanity check failed");
        DWORD signature = stream.Read<DWORD>();
        if (signature != kEnvironmentSignature) {
            stream.Skip(size - 2 * sizeof(DWORD));
            continue;
        }
        if (size != kEnvironmentBlockSize)
            Fail(L"data block sanity check failed");
        break;
    }
    // After the 8 header bytes come the fixed ANSI field and then the Unicode field, the layout
    // that kEnvironmentBlockSize accounts for.
    char ansi[kTargetChars];
    wchar_t unicode[kTargetChars];
    stream.Read(ansi, sizeof ansi);
    stream.Read(unicode, sizeof unicode);
    // The Unicode field wins when its first character is not NUL. Both fields are bounded at 260
    // characters, so one without a terminator still stays in its array.
    std::wstring target = unicode[0] != L'\0' ? std::wstring(unicode, wcsnlen(unicode, kTargetChars))
                                              : FromAnsi(ansi, strnlen(ansi, kTargetChars));
    info.environmentTarget = Expand(target);
    // Replacing idListPath makes Target return the environment target, since the id list comes
    // first there.
    if (info.linkFlags & ShellLinkFlags::PreferEnvironmentPath)
        info.idListPath = info.environmentTarget;
}

} // namespace

// Returns the first non-empty path; when all three are empty, the empty environment target. The
// reference stays valid only as long as this object does.
const std::wstring& CShellLinkInfo::Target() const noexcept
{
    if (!idListPath.empty())
        return idListPath;
    if (!linkInfoPath.empty())
        return linkInfoPath;
    return environmentTarget;
}

// Resets info first, so no field from an earlier read survives. The string data is always walked,
// because the flags choose each string inside ReadStringData.
void ReadShellLink(IStream* stream, CShellLinkInfo& info)
{
    info = CShellLinkInfo{};
    CLinkStream link(stream);
    ReadHeader(link, info);
    if (info.linkFlags & ShellLinkFlags::HasLinkTargetIDList)
        ReadIdList(link, info);
    if (info.linkFlags & ShellLinkFlags::HasLinkInfo)
        ReadLinkInfo(link, info);
    ReadStringData(link, info);
    if (info.linkFlags & ShellLinkFlags::HasExpString)
        ReadEnvironmentBlock(link, info);
}
