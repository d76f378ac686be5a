/*
 * Walks a GIF's blocks once with a bounds-checked Reader: the header and logical screen, the
 * optional global colour table, then extensions and images until the trailer or the first
 * unreadable byte. A graphic control extension is remembered and attached to the next image only.
 * Each image becomes a GifFrame that holds its position and timing, plus a standalone GIF89a file.
 * That file is built from the original screen flags and global table, a reduced control block, and
 * the image's own local table and compressed data copied unchanged.
 */
#include "ui/GifFrames.h"
#include <cstring>

namespace {

// Reads the file front to back; every read checks the bounds, since the
// bytes come from a resource a brand or a damaged build could have altered.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> data) : m_data(data) {}

    bool Byte(uint8_t& value)
    {
        if (m_pos >= m_data.size())
            return false;
        value = m_data[m_pos++];
        return true;
    }
    bool Word(unsigned& value)
    {
        // m_pos never exceeds the size, so this subtraction cannot wrap; comparing the remaining
        // bytes also avoids overflow in m_pos + 2.
        if (m_data.size() - m_pos < 2)
            return false;
        value = m_data[m_pos] | (m_data[m_pos + 1] << 8);
        m_pos += 2;
        return true;
    }
    bool Skip(size_t count)
    {
        if (m_data.size() - m_pos < count)
            return false;
        m_pos += count;
        return true;
    }
    // Skips a chain of data sub-blocks up to and including its terminator.
    bool SkipSubBlocks()
    {
        // Each sub-block is a size byte followed by that many bytes, and a zero size ends the
        // chain; running out of data before the terminator fails.
        for (;;) {
            uint8_t size = 0;
            if (!Byte(size))
                return false;
            if (size == 0)
                return true;
            if (!Skip(size))
                return false;
        }
    }
    size_t Position() const noexcept { return m_pos; }
    // to must not be below from; callers pass only positions the reader has already reached.
    std::span<const uint8_t> Range(size_t from, size_t to) const { return m_data.subspan(from, to - from); }

private:
    std::span<const uint8_t> m_data;
    size_t m_pos = 0;
};

size_t ColorTableBytes(uint8_t packed)
{
    // The table is present when bit 7 is set and holds 2^(n+1) RGB entries, where n is the low
    // three bits; packed 0xF7, for example, gives 3 * 256 = 768 bytes.
    return (packed & 0x80) ? 3u * (2u << (packed & 7)) : 0u;
}

// Little-endian, as GIF stores every 16-bit field.
void PutWord(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void Append(std::vector<uint8_t>& out, std::span<const uint8_t> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace

bool IsGifData(std::span<const uint8_t> data)
{
    return data.size() >= 6 && (std::memcmp(data.data(), "GIF87a", 6) == 0 || std::memcmp(data.data(), "GIF89a", 6) == 0);
}

bool ReadGifFrames(std::span<const uint8_t> data, GifFrames& result)
{
    result = GifFrames{};
    if (!IsGifData(data))
        return false;
    Reader reader(data);
    // Cannot fail here, because IsGifData has already proved six bytes.
    reader.Skip(6);
    uint8_t screenFlags = 0, background = 0, aspect = 0;
    if (!reader.Word(result.width) || !reader.Word(result.height) || !reader.Byte(screenFlags) ||
        !reader.Byte(background) || !reader.Byte(aspect))
        return false;
    const size_t globalTableAt = reader.Position();
    if (!reader.Skip(ColorTableBytes(screenFlags)))
        return false;
    // Empty when the screen has no global table.
    const std::span<const uint8_t> globalTable = reader.Range(globalTableAt, reader.Position());

    // The graphic control extension applies to the next image only.
    bool haveControl = false;
    uint8_t controlFlags = 0;
    unsigned delay = 0;
    uint8_t transparentIndex = 0;

    for (;;) {
        uint8_t introducer = 0;
        // 0x3B is the trailer. Running out of data also ends the loop, and the frames read so far
        // are kept.
        if (!reader.Byte(introducer) || introducer == 0x3B)
            break;
        if (introducer == 0x21) {
            uint8_t label = 0;
            if (!reader.Byte(label))
                break;
            if (label == 0xF9) {
                uint8_t size = 0;
                // A control block shorter than 4 bytes cannot hold the flags, delay and index, so
                // parsing stops.
                if (!reader.Byte(size) || size < 4)
                    break;
                // Bytes beyond the four fields are skipped, so the reader lands on the sub-block
                // chain that follows.
                const size_t blockEnd = reader.Position() + size;
                if (!reader.Byte(controlFlags) || !reader.Word(delay) || !reader.Byte(transparentIndex) ||
                    !reader.Skip(blockEnd - reader.Position()))
                    break;
                haveControl = true;
            }
            // Every extension, control or not, ends with a sub-block chain; for a control block
            // this is normally just the terminator.
            if (!reader.SkipSubBlocks())
                break;
            continue;
        }
        if (introducer != 0x2C)
            break; // not a GIF block: the rest is unreadable
        GifFrame frame;
        uint8_t imageFlags = 0;
        if (!reader.Word(frame.left) || !reader.Word(frame.top) || !reader.Word(frame.width) ||
            !reader.Word(frame.height) || !reader.Byte(imageFlags))
            break;
        const size_t localTableAt = reader.Position();
        if (!reader.Skip(ColorTableBytes(imageFlags)))
            break;
        const size_t dataAt = reader.Position();
        // One byte holds the LZW minimum code size, followed by the compressed data sub-blocks.
        if (!reader.Skip(1) || !reader.SkipSubBlocks())
            break;
        if (haveControl) {
            frame.delay = delay;
            frame.disposal = (controlFlags >> 2) & 7;
            frame.transparent = (controlFlags & 1) != 0;
            frame.transparentIndex = transparentIndex;
        }

        // The frame as a file: the screen shrinks to the frame, the frame
        // moves to its origin, the colour tables and the image data stay.
        std::vector<uint8_t>& file = frame.file;
        Append(file, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("GIF89a"), 6));
        PutWord(file, frame.width);
        PutWord(file, frame.height);
        file.push_back(screenFlags);
        file.push_back(background);
        file.push_back(aspect);
        Append(file, globalTable);
        if (haveControl) {
            // Only the transparency bit is kept, and the delay and disposal are zeroed; timing and
            // disposal live in GifFrame instead, so the single-frame file shows just the image.
            const uint8_t control[] = {0x21, 0xF9, 4, static_cast<uint8_t>(controlFlags & 1), 0, 0, transparentIndex, 0};
            Append(file, control);
        }
        file.push_back(0x2C);
        // The frame's origin becomes (0, 0), inside a screen that is the frame's own size.
        PutWord(file, 0);
        PutWord(file, 0);
        PutWord(file, frame.width);
        PutWord(file, frame.height);
        file.push_back(imageFlags);
        Append(file, reader.Range(localTableAt, dataAt));
        Append(file, reader.Range(dataAt, reader.Position()));
        file.push_back(0x3B);

        result.frames.push_back(std::move(frame));
        // Reset so that a control extension never carries over to a later image.
        haveControl = false;
        controlFlags = 0;
        delay = 0;
        transparentIndex = 0;
    }
    return !result.frames.empty();
}
