/*
 * Writes a GIF byte stream from scratch. It writes the signature (87a or 89a), a logical screen
 * with a four-colour global table and a comment extension. Then, for each frame, it writes an
 * optional graphic control extension, an image descriptor and LZW data filling the frame with one
 * index, and finally the trailer. The LZW stream only emits literals between clear codes, so no
 * code table is ever needed. The stream is cut into sub-blocks of at most 255 bytes.
 */
#include "GifFixture.h"
#include <cstring>

namespace {

// Writes a 16-bit value low byte first, so 300 becomes 0x2C, 0x01. Any bits above 16 are dropped
// by the cast.
void Word(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// LZW data with minimum code size 2 that never compresses: a clear code
// before every two literals keeps every code 3 bits wide.
std::vector<uint8_t> UncompressedLzw(size_t pixels, uint8_t index)
{
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    // Packs 3-bit codes from the least significant bit up and flushes each full byte. For 3 pixels
    // of index 1, the codes are 4,1,1,4,1,5: 18 bits, giving two full bytes plus one padded byte.
    auto emit = [&](uint32_t code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            bytes.push_back(static_cast<uint8_t>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (size_t i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            emit(4);
        emit(index);
    }
    // Code 5 is the end-of-information code.
    emit(5);
    // The last partial byte is written with its high bits zero.
    if (count > 0)
        bytes.push_back(static_cast<uint8_t>(bits & 0xFF));
    return bytes;
}

} // namespace

std::vector<uint8_t> MakeGif(unsigned width, unsigned height, const std::vector<GifFixtureFrame>& frames,
                             bool version87)
{
    std::vector<uint8_t> out;
    const char* signature = version87 ? "GIF87a" : "GIF89a";
    out.insert(out.end(), signature, signature + 6);
    Word(out, width);
    Word(out, height);
    // 0x80 marks a global colour table, and size field 1 means 2^(1+1) = 4 entries.
    out.push_back(0x80 | 0x01); // global table of 4 colours
    // Background colour index 3 (white), followed by a pixel aspect ratio of 0.
    out.push_back(3);
    out.push_back(0);
    for (COLORREF c : kGifFixturePalette) {
        out.push_back(GetRValue(c));
        out.push_back(GetGValue(c));
        out.push_back(GetBValue(c));
    }
    // A comment extension that readers must skip.
    const char comment[] = "fixture";
    // A comment extension (0x21 0xFE) with one 7-byte sub-block and a zero terminator.
    out.push_back(0x21);
    out.push_back(0xFE);
    out.push_back(static_cast<uint8_t>(sizeof comment - 1));
    out.insert(out.end(), comment, comment + sizeof comment - 1);
    out.push_back(0);
    for (const GifFixtureFrame& f : frames) {
        // A negative delay writes no control extension at all.
        if (f.delay >= 0) {
            out.insert(out.end(), {0x21, 0xF9, 4});
            // Disposal goes in bits 2 to 4 and the transparency flag in bit 0. Disposal 2 with a
            // transparent index gives (2 << 2) | 1 = 9.
            out.push_back(static_cast<uint8_t>((f.disposal << 2) | (f.transparentIndex >= 0 ? 1 : 0)));
            Word(out, static_cast<unsigned>(f.delay));
            out.push_back(static_cast<uint8_t>(f.transparentIndex >= 0 ? f.transparentIndex : 0));
            out.push_back(0);
        }
        // Image separator, then position and size. A packed byte of 0 means no local table and no
        // interlace.
        out.push_back(0x2C);
        Word(out, f.left);
        Word(out, f.top);
        Word(out, f.width);
        Word(out, f.height);
        out.push_back(0);
        out.push_back(2);
        // Multiplying in size_t keeps width times height from overflowing unsigned.
        const std::vector<uint8_t> data = UncompressedLzw(size_t{f.width} * f.height, f.index);
        // 600 bytes of data become sub-blocks of 255, 255 and 90.
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), data.begin() + at, data.begin() + at + n);
        }
        // A zero-length sub-block ends the frame's data.
        out.push_back(0);
    }
    // GIF trailer.
    out.push_back(0x3B);
    return out;
}
