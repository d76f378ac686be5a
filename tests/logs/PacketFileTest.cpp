/*
 * Checks the packet file format byte by byte on in-memory streams. The format is a header record,
 * then one class description before the first packet of each class, then data records, each padded
 * to 16 bytes with its length repeated near the end. Packet classes declare their fields in
 * Exchange; the reader rebuilds registered classes through their creators and keeps any other
 * class as raw named fields. The last test cuts and damages a written file to check that reading
 * either ends or throws a message exception.
 */
#include "resources/PacketFile.h"
#include "base/LoggingExceptions.h"
#include <gtest/gtest.h>
#include <shlwapi.h>
#include <cstring>

namespace {

// Takes over the reference SHCreateMemStream returns without adding one; an empty vector passes
// null, so the stream starts empty.
TRefPtr<IStream> MemoryStream(const std::vector<uint8_t>& bytes = {})
{
    return TRefPtr<IStream>::Adopt(::SHCreateMemStream(bytes.empty() ? nullptr : bytes.data(),
                                                       static_cast<UINT>(bytes.size())));
}

// Reads the whole stream from its start; reading everything leaves the position at the end, so
// later writes to the same stream still append.
std::vector<uint8_t> Contents(IStream* stream)
{
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
    return bytes;
}

// One 4-byte field named X under the class name T; no creator is ever registered for it, so
// reading returns it unregistered.
class CSamplePacket : public CPacket {
public:
    const wchar_t* ClassName() const override { return L"T"; }
    void Exchange(CDataExchanger::Mode mode, CDataExchangeAgent& agent) override
    {
        ExchangeUInt32(agent, mode, L"X", X);
    }
    uint32_t X = 0;
};

// One field each of byte, string, 64-bit fixed and binary kind, so a single round trip covers them
// all.
class CMixedPacket : public CPacket {
public:
    const wchar_t* ClassName() const override { return L"Mixed"; }
    void Exchange(CDataExchanger::Mode mode, CDataExchangeAgent& agent) override
    {
        ExchangeFixed(agent, mode, PFT_BYTE, L"B", &B, 1);
        ExchangeString(agent, mode, L"S", S);
        ExchangeFixed(agent, mode, PFT_UINT64, L"Q", &Q, 8);
        ExchangeBinary(agent, mode, L"Bin", Bin);
    }
    uint8_t B = 0;
    std::wstring S;
    uint64_t Q = 0;
    std::vector<uint8_t> Bin;
};

// A packet living on the stack: never counted, never deleted.
template <class T>
using OnStack = CUnknownFoundation<T, COneCount, CIUnknownOnly, CDontDelete>;

// Reads a little-endian 32-bit word at any byte offset, aligned or not.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

} // namespace

// Writing the same class twice gives one description record followed by two data records.
TEST(PacketFile, RecordsAreSixteenByteAlignedWithTheLengthRepeated)
{
    auto stream = MemoryStream();
    CPacketFile file;
    file.OpenWrite(stream.get(), {});
    OnStack<CSamplePacket> packet;
    packet.X = 5;
    file.WritePacket(packet);
    file.WritePacket(packet);
    std::vector<uint8_t> b = Contents(stream.get());

    // Header: 16 bytes of data, 8 of padding.
    ASSERT_EQ(U32At(b, 0), 0x46544B50u);
    // The word at offset 4 is the header's data length, 16; 16 + 16 + 8 rounds up to 48, where the
    // description starts.
    ASSERT_EQ(U32At(b, 4), 16u);
    EXPECT_EQ(U32At(b, 16), 0x00010000u);
    EXPECT_EQ(U32At(b, 20), 16u);
    EXPECT_EQ(U32At(b, 24), 0u);
    EXPECT_EQ(U32At(b, 40), 16u); // length again after 16 + 16 + 8
    size_t at = 48;

    // One class description: id 3, name "T", one uint32 field "X": 30 data
    // bytes. Only strings are aligned (to 4); plain words follow unaligned.
    const uint8_t description[] = {2, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   3, 0, 0, 0, 2, 0, 0, 0, 'T', 0, 1, 0, 0, 0, 5, 0,
                                   0, 0, 4, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'X', 0};
    ASSERT_GE(b.size(), at + 64);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + at, b.begin() + at + sizeof description),
              std::vector<uint8_t>(std::begin(description), std::end(description)));
    // The description holds 30 bytes: 16 + 30 + 8 = 54 rounds up to 64, and the repeated length
    // sits 8 bytes before that end, at 16 + 30 + 10.
    EXPECT_EQ(U32At(b, at + 16 + 30 + 10), 30u);
    at += 64;

    // Two packets of class 3, 32 bytes each; no second description.
    const uint8_t record[] = {3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              5, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    // 48 + 64 + 32 + 32: the stream ends right after the second record.
    ASSERT_EQ(b.size(), at + 64);
    EXPECT_EQ(0, std::memcmp(b.data() + at, record, sizeof record));
    EXPECT_EQ(0, std::memcmp(b.data() + at + 32, record, sizeof record));
}

// Record size is 16 + N + 8 rounded up to a multiple of 16: N = 0 gives 24, rounded to 32, and N =
// 24 gives exactly 48.
TEST(PacketFile, RecordSizesFollowThePaddingRule)
{
    // N = 8 fills a record of 32 bytes; N = 9 needs 15 bytes of padding (48).
    for (auto [n, expected] : {std::pair<size_t, size_t>{8, 32}, {9, 48}, {0, 32}, {24, 48}}) {
        auto stream = MemoryStream();
        CPacketFile file;
        file.OpenWrite(stream.get(), {});
        // Size after the header alone, the baseline for checking that the first write added a
        // description.
        size_t header = Contents(stream.get()).size();
        std::vector<uint8_t> bytes(n, 0xAB);
        // A packet whose data is exactly n bytes: one byte field per byte.
        class CBytesImpl : public CPacket {
        public:
            // Holds a reference to the caller's bytes, so Exchange reads and writes them in place.
            explicit CBytesImpl(std::vector<uint8_t>& d) : data(d) {}
            const wchar_t* ClassName() const override { return L"Bytes"; }
            void Exchange(CDataExchanger::Mode mode, CDataExchangeAgent& agent) override
            {
                for (size_t i = 0; i < data.size(); ++i)
                    ExchangeFixed(agent, mode, PFT_BYTE, std::to_wstring(i).c_str(), &data[i], 1);
            }
            std::vector<uint8_t>& data;
        };
        OnStack<CBytesImpl> packet(bytes);
        file.WritePacket(packet);
        size_t afterDescription = Contents(stream.get()).size();
        // A second write of the same class adds only a data record, so the difference is one
        // record's size.
        file.WritePacket(packet);
        EXPECT_EQ(Contents(stream.get()).size() - afterDescription, expected) << "N = " << n;
        EXPECT_GT(afterDescription, header);
    }
}

TEST(PacketFile, RoundTripsRegisteredAndUnregisteredClasses)
{
    auto stream = MemoryStream();
    {
        // The writer lives in its own scope, so it is destroyed before the stream is rewound and
        // read.
        CPacketFile file;
        file.OpenWrite(stream.get(), {{L"AppName", L"Kelvane"}});
        OnStack<CMixedPacket> packet;
        packet.B = 7;
        packet.S = L"h\u00e9llo";
        packet.Q = 0x1122334455667788ull;
        packet.Bin = {1, 2, 3};
        file.WritePacket(packet);
        OnStack<CSamplePacket> sample;
        sample.X = 9;
        file.WritePacket(sample);
    }
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    CPacketFile reader;
    // Only Mixed gets a creator; T stays unregistered.
    reader.RegisterCreator<CMixedPacket>(L"Mixed");
    reader.OpenRead(stream.get());
    TRefPtr<CPacket> first = reader.ReadPacket();
    ASSERT_TRUE(first);
    auto* mixed = dynamic_cast<CMixedPacket*>(first.get());
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->B, 7);
    EXPECT_EQ(mixed->S, L"h\u00e9llo");
    EXPECT_EQ(mixed->Q, 0x1122334455667788ull);
    EXPECT_EQ(mixed->Bin, (std::vector<uint8_t>{1, 2, 3}));

    TRefPtr<CPacket> second = reader.ReadPacket();
    ASSERT_TRUE(second);
    auto* unknown = dynamic_cast<CPacketUnregistered*>(second.get());
    ASSERT_NE(unknown, nullptr);
    EXPECT_STREQ(unknown->ClassName(), L"T");
    // Fields of an unregistered class keep their raw little-endian bytes.
    EXPECT_EQ(unknown->Fields[L"X"], (std::vector<uint8_t>{9, 0, 0, 0}));
    EXPECT_FALSE(reader.ReadPacket());
    // Only the caller's single property comes back here.
    ASSERT_EQ(reader.Properties().size(), 1u);
    EXPECT_EQ(reader.Properties()[0].second, L"Kelvane");
}

TEST(PacketFile, TruncatedAndCorruptFilesEndCleanly)
{
    auto stream = MemoryStream();
    {
        CPacketFile file;
        file.OpenWrite(stream.get(), {});
        OnStack<CSamplePacket> packet;
        packet.X = 1;
        file.WritePacket(packet);
        file.WritePacket(packet);
    }
    const std::vector<uint8_t> whole = Contents(stream.get());

    // Every cut: the packets before the cut come back, then the end.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        auto cutStream = MemoryStream(std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
        CPacketFile reader;
        reader.OpenRead(cutStream.get());
        int packets = 0;
        while (reader.ReadPacket())
            ++packets;
        // The file is 176 bytes and the last record 32, so any cut from 144 on keeps the first
        // packet whole; any earlier cut yields none, because a partial record is never returned.
        EXPECT_EQ(packets, cut >= whole.size() - 32 ? 1 : 0) << "cut at " << cut;
    }

    // Damaged bytes: a clear exception or fewer packets, never a crash. The
    // class description's field count is made huge, then each length word.
    for (size_t at : {size_t(48 + 28), size_t(48 + 20), size_t(48 + 4), size_t(4)}) {
        std::vector<uint8_t> bad = whole;
        // Sets the top byte of the little-endian word at `at` to 0x7F, making that value huge.
        bad[at + 3] = 0x7F;
        auto badStream = MemoryStream(bad);
        CPacketFile reader;
        reader.OpenRead(badStream.get());
        // Either outcome passes, stopping early or throwing; a thrown message exception must carry
        // the text "Something".
        try {
            while (reader.ReadPacket()) {
            }
        } catch (const CMessageException& e) {
            EXPECT_EQ(e.Message(), L"Something");
        }
    }
}
