/*
 * Tests CSequentialPreprocessor, which reads a source stream and replaces registered keys with
 * UTF-8 replacement text, then the parser reading through it, then three stream adapters.
 * Substitution builds one string-substitution element, and Preprocess puts a set of them over a
 * source and reads the result back in reads of a chosen size. Sources made with Trickle hand out
 * data in fixed chunk sizes, so keys that straddle block boundaries get exercised.
 */
#include "XmlTestSupport.h"
#include "resources/SequentialPreprocessor.h"
#include <gtest/gtest.h>

namespace {

TRefPtr<ISequentialPreprocessorElement> Substitution(const std::wstring& key, const std::wstring& replacement)
{
    TRefPtr<ISequentialPreprocessorElement> element;
    // A failed Create records a test failure but still returns the element, which is empty.
    EXPECT_EQ(CStringSubstitutionPreprocElement::Create(key, replacement, element), S_OK);
    return element;
}

std::string Preprocess(ISequentialStream* source, const std::vector<std::pair<std::wstring, std::wstring>>& keys,
                       ULONG readSize = 4096)
{
    std::vector<CSequentialPreprocessor::Element> elements;
    for (const auto& [key, replacement] : keys)
        elements.emplace_back(key, Substitution(key, replacement));
    TRefPtr<ISequentialStream> out;
    EXPECT_EQ(CSequentialPreprocessor::Create(source, elements, out), S_OK);
    // If Create gave no stream, an empty string comes back, so the comparison fails with readable
    // output.
    return out ? ReadAll(out.get(), readSize) : std::string();
}

} // namespace

// "&nbsp;" at every position around the first block boundary, whatever sizes
// the source hands out and the reader asks for.
TEST(SequentialPreprocessor, AKeySplitAcrossTheBlockBoundaryIsReplaced)
{
    const std::string nbsp = "\xC2\xA0";
    // at runs from kBlockSize-7 to kBlockSize+1, so the six-byte key ends just before the
    // boundary, straddles it at each split point, or starts after it.
    for (size_t at = CSequentialPreprocessor::kBlockSize - 7; at <= CSequentialPreprocessor::kBlockSize + 1; ++at) {
        // The 20000 b's push the second key well past the first block, and the key at the very end
        // checks the end-of-input case.
        std::string input = std::string(at, 'a') + "&nbsp;" + std::string(20000, 'b') + "&nbsp;";
        std::string expected = std::string(at, 'a') + nbsp + std::string(20000, 'b') + nbsp;
        for (ULONG chunk : {1u, 7u, 5000u, 8192u, 100000u}) {
            auto source = Trickle(input, chunk);
            // With 7-byte source chunks the reader asks for 3 bytes at a time, fewer than the
            // key's length; otherwise it asks for 4096.
            EXPECT_EQ(Preprocess(source.get(), {{L"&nbsp;", L"\u00A0"}}, chunk == 7 ? 3 : 4096), expected)
                << "key at " << at << ", source chunk " << chunk;
        }
    }
}

TEST(SequentialPreprocessor, ReplacesEveryOccurrenceLongestKeyFirstAndNeverInsideAReplacedKey)
{
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"no keys here", "no keys here"},
        {"abc", "Y"},            // "abc" and "ab" start together: the longer wins
        {"abcbc", "YZ"},         // "bc" inside the consumed "abc" is skipped, the next one is not
        {"xabx", "xXx"},
        {"ababab", "XXX"},
        {"bcab", "ZX"},
    };
    for (const Case& c : cases) {
        TextStream source(c.input);
        // Keys ab→X, abc→Y, bc→Z. In "bcab", bc matches first, then ab, giving "ZX".
        EXPECT_EQ(Preprocess(source.get(), {{L"ab", L"X"}, {L"abc", L"Y"}, {L"bc", L"Z"}}), c.expected) << c.input;
    }
}

TEST(SequentialPreprocessor, KeysAndReplacementsAreUtf8)
{
    TextStream source("1\xE2\x82\xAC 2\xE2\x82\xAC");
    // The euro sign is E2 82 AC in UTF-8 and each pound sign is C2 A3, so each match grows the
    // output by one byte.
    EXPECT_EQ(Preprocess(source.get(), {{L"\u20AC", L"\u00A3\u00A3"}}), "1\xC2\xA3\xC2\xA3 2\xC2\xA3\xC2\xA3");
}

TEST(SequentialPreprocessor, RefusesEmptyKeysAndCharactersAbove32766)
{
    TRefPtr<ISequentialPreprocessorElement> element;
    EXPECT_EQ(CStringSubstitutionPreprocElement::Create(L"", L"x", element), E_INVALIDARG);
    // 32766 is the largest character value a key may hold.
    EXPECT_EQ(CStringSubstitutionPreprocElement::Create(std::wstring(1, wchar_t(32767)), L"x", element), E_INVALIDARG);
    EXPECT_EQ(CStringSubstitutionPreprocElement::Create(std::wstring(1, wchar_t(32766)), L"x", element), S_OK);
    CXMLParser parser;
    EXPECT_EQ(parser.RegisterPreprocessorElement(L"", element), E_INVALIDARG);
    // The parser refuses an empty key and a key holding U+FFFF.
    EXPECT_EQ(parser.RegisterPreprocessorElement(L"a\uFFFF", element), E_INVALIDARG);
}

TEST(SequentialPreprocessor, TheParserReadsThroughIt)
{
    std::vector<std::wstring> log;
    CXMLParser parser;
    parser.RegisterElementReceiver(L"s", Recorder(log, XMLRF_TEXT));
    ASSERT_EQ(parser.RegisterPreprocessorElement(L"&nbsp;", Substitution(L"&nbsp;", L"\u00A0")), S_OK);
    // Three bytes of "<r>" plus kBlockSize-5 spaces split the <s> tag across the first block
    // boundary, so the key arrives in the second block.
    std::string xml = "<r>" + std::string(CSequentialPreprocessor::kBlockSize - 5, ' ') + "<s>a&nbsp;b</s></r>";
    TextStream stream(xml);
    ASSERT_EQ(parser.Parse(stream.get()), S_OK);
    EXPECT_EQ(log, (std::vector<std::wstring>{L"text a\u00A0b"}));
}

TEST(StreamAdapters, FixedBufferReadsSeeksAndClones)
{
    const char data[] = "0123456789";
    // The stream covers the ten digits without the terminating zero.
    TRefPtr<IStream> stream = CStreamOnFixedBuffer::Create(data, 10);
    char buffer[8] = {};
    ULONG got = 0;
    EXPECT_EQ(stream->Read(buffer, 4, &got), S_OK);
    EXPECT_EQ(std::string(buffer, got), "0123");
    LARGE_INTEGER move;
    move.QuadPart = -2;
    ULARGE_INTEGER at;
    ASSERT_EQ(stream->Seek(move, STREAM_SEEK_END, &at), S_OK);
    // Seeking -2 from the end of 10 bytes lands at 8.
    EXPECT_EQ(at.QuadPart, 8u);
    TRefPtr<IStream> clone;
    // The clone starts at the same position, 8, which it shows later by reading "89".
    ASSERT_EQ(stream->Clone(clone.put()), S_OK);
    // Asking for 8 bytes with only 2 left returns S_FALSE and the short count.
    EXPECT_EQ(stream->Read(buffer, 8, &got), S_FALSE);
    EXPECT_EQ(std::string(buffer, got), "89");
    EXPECT_EQ(ReadAll(clone.get()), "89");
    // The fixed buffer refuses writes.
    EXPECT_EQ(stream->Write("x", 1, &got), STG_E_ACCESSDENIED);
    STATSTG stat;
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    // STATFLAG_NONAME asks for no name, so no string needs to be freed.
    EXPECT_EQ(stat.cbSize.QuadPart, 10u);
}

TEST(StreamAdapters, LockBytesOnVectorGrowsAndItsStreamsKeepTheirOwnPosition)
{
    auto store = CSimpleLockBytesOnVector::Create();
    TRefPtr<ISequentialStream> writer = store->CreateSequentialStream();
    ULONG n = 0;
    ASSERT_EQ(writer->Write("hello ", 6, &n), S_OK);
    ASSERT_EQ(writer->Write("world", 5, &n), S_OK);
    ULARGE_INTEGER at;
    at.QuadPart = 20;
    // Writing at offset 20, past the 11 bytes held, grows the store to 21 bytes and zero-fills the
    // gap, as byte 15 shows.
    ASSERT_EQ(store->WriteAt(at, "!", 1, &n), S_OK);
    ASSERT_EQ(store->Data().size(), 21u);
    EXPECT_EQ(std::string(store->Data().begin(), store->Data().begin() + 11), "hello world");
    EXPECT_EQ(store->Data()[15], 0);
    // A new stream starts at offset 0, even though the writer has moved on.
    TRefPtr<ISequentialStream> reader = store->CreateSequentialStream();
    char buffer[5];
    ASSERT_EQ(reader->Read(buffer, 5, &n), S_OK);
    EXPECT_EQ(std::string(buffer, 5), "hello");
}

TEST(StreamAdapters, PeekBufferShowsBytesBeforeTheyAreConsumed)
{
    auto source = Trickle("abcdefghij", 3);
    auto peek = CSequentialStreamPeekBufferOnSequentialStream::Create(source.get());
    const uint8_t* data = nullptr;
    ULONG have = 0;
    // Over 3-byte source chunks, Peek gathers across reads to show five bytes without consuming
    // them.
    ASSERT_EQ(peek->Peek(5, &data, &have), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), have), "abcde");
    ULONG skipped = 0;
    // Skip consumes 2 bytes, so Position is 2 and Read continues at "cdef".
    peek->Skip(2, &skipped);
    EXPECT_EQ(peek->Position(), 2u);
    char buffer[4];
    ULONG got = 0;
    ASSERT_EQ(peek->Read(buffer, 4, &got), S_OK);
    EXPECT_EQ(std::string(buffer, got), "cdef");
    // Asking for 100 bytes shows only the four that remain.
    ASSERT_EQ(peek->Peek(100, &data, &have), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), have), "ghij");
    EXPECT_EQ(ReadAll(peek.get()), "ghij");
    // Position counts all 10 bytes consumed.
    EXPECT_EQ(peek->Position(), 10u);
}
