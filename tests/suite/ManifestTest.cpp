// The library's parsing units: the manifest, the service address and the
// brand page address.
#include "suite/Manifest.h"
#include "suite/ManifestSignature.h"
#include "suite/PageUrl.h"
#include "suite/SuiteError.h"
#include <gtest/gtest.h>

namespace {

// 64 lowercase hex digits, the length of a SHA-256 in hex, whose bytes all decode to 0xaa.
const std::string kHash(64, 'a');

// Returns SQ_OK when the text parses, otherwise the code the parser threw.
DWORD ParseCode(const std::string& text)
{
    try {
        ParseManifest(text);
        return SQ_OK;
    } catch (const CSuiteError& e) {
        return e.code;
    }
}

// Each line holds the kind, product, name (the version on update lines), size, hash and relative
// path; the hash is kept as bytes.
TEST(Manifest, ReadsBothKindsOfLine)
{
    const std::string text = "update KVREG 2.3.125 1024 " + kHash + " files/SetUp.exe\n" + "file KVREGWHITELIST wxfdata.wxf 0 " +
                             kHash + " files/wx/wxfdata.wxf\n";
    const std::vector<ManifestEntry> entries = ParseManifest(text);
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(ManifestEntry::Update, entries[0].kind);
    EXPECT_EQ("2.3.125", entries[0].name);
    EXPECT_EQ(1024u, entries[0].size);
    EXPECT_EQ(0xaa, entries[0].sha256[31]);
    EXPECT_EQ("files/wx/wxfdata.wxf", entries[1].path);
    // FindEntry matches kind, product and name together.
    EXPECT_NE(nullptr, FindEntry(entries, ManifestEntry::File, "KVREGWHITELIST", "wxfdata.wxf"));
    EXPECT_EQ(nullptr, FindEntry(entries, ManifestEntry::File, "KVREGWHITELIST", "other"));
}

TEST(Manifest, RefusesEverythingElse)
{
    const std::string good = "file P name 10 " + kHash + " files/name\n";
    // Refused cases: empty text, a missing final newline or a CRLF, a leading blank line, a double
    // space, an extra field and an unknown kind. Also a hyphen in the product, a name starting
    // with a dot, and a size with a leading zero, a minus or too many digits. Also uppercase or
    // 63-digit hashes, paths that climb, start with '/', hold an empty segment or '\', or are
    // whole addresses, bad versions and a file listed twice. Text past kManifestMaxBytes gets the
    // size code instead.
    const std::vector<std::pair<std::string, DWORD>> cases{
        {"", SQ_E_MANIFEST_FORMAT},
        {"file P name 10 " + kHash + " files/name", SQ_E_MANIFEST_FORMAT}, // no final newline
        {"file P name 10 " + kHash + " files/name\r\n", SQ_E_MANIFEST_FORMAT},
        {"\n" + good, SQ_E_MANIFEST_FORMAT},
        {"file  P name 10 " + kHash + " files/name\n", SQ_E_MANIFEST_FORMAT},
        {"file P name 10 " + kHash + " files/name extra\n", SQ_E_MANIFEST_FORMAT},
        {"patch P name 10 " + kHash + " files/name\n", SQ_E_MANIFEST_FORMAT},
        {"file P-Q name 10 " + kHash + " files/name\n", SQ_E_MANIFEST_FORMAT},
        {"file P .name 10 " + kHash + " files/name\n", SQ_E_MANIFEST_FORMAT},
        {"file P name 010 " + kHash + " files/name\n", SQ_E_MANIFEST_FORMAT},
        {"file P name -1 " + kHash + " files/name\n", SQ_E_MANIFEST_FORMAT},
        {"file P name 1099511627777 " + kHash + " files/name\n", SQ_E_MANIFEST_FORMAT},
        {"file P name 10 " + std::string(64, 'A') + " files/name\n", SQ_E_MANIFEST_FORMAT},
        {"file P name 10 " + std::string(63, 'a') + " files/name\n", SQ_E_MANIFEST_FORMAT},
        {"file P name 10 " + kHash + " ../name\n", SQ_E_MANIFEST_FORMAT},
        {"file P name 10 " + kHash + " /files/name\n", SQ_E_MANIFEST_FORMAT},
        {"file P name 10 " + kHash + " files//name\n", SQ_E_MANIFEST_FORMAT},
        {"file P name 10 " + kHash + " files\\name\n", SQ_E_MANIFEST_FORMAT},
        {"file P name 10 " + kHash + " https://elsewhere/name\n", SQ_E_MANIFEST_FORMAT},
        {"update P 2.x 10 " + kHash + " files/name\n", SQ_E_MANIFEST_FORMAT},
        {"update P 1.2.3.4.5 10 " + kHash + " files/name\n", SQ_E_MANIFEST_FORMAT},
        {good + good, SQ_E_MANIFEST_FORMAT}, // the same file twice
        {good + std::string(kManifestMaxBytes, 'x'), SQ_E_MANIFEST_SIZE},
        {good, SQ_OK},
    };
    // Each message is cut to 120 characters so the oversized case stays readable.
    for (const auto& [text, code] : cases)
        EXPECT_EQ(code, ParseCode(text)) << text.substr(0, 120);
}

TEST(Manifest, SignatureNeedsAKeyAndWellFormedHex)
{
    // An empty key and a key text that does not decode both give SQ_E_NO_KEY, whatever the
    // signature.
    EXPECT_EQ(DWORD{SQ_E_NO_KEY}, VerifyManifestSignature("x\n", std::string(128, '0'), ""));
    EXPECT_EQ(DWORD{SQ_E_NO_KEY}, VerifyManifestSignature("x\n", std::string(128, '0'), "bm90IGEga2V5"));
    unsigned char xy[64];
    EXPECT_FALSE(DecodeP256PublicKey("", xy));
}

TEST(ServiceUrl, OnlyHttpsOrLoopbackHttp)
{
    const std::vector<std::pair<std::wstring, DWORD>> cases{
        {L"https://updates.example/base/", SQ_OK},
        {L"http://127.0.0.1:8080/x", SQ_OK},
        {L"http://localhost/x", SQ_OK},
        {L"http://updates.example/x", SQ_E_INSECURE_URL},
        {L"http://127.0.0.2/x", SQ_E_INSECURE_URL},
        {L"ftp://127.0.0.1/x", SQ_E_INSECURE_URL},
        {L"https://user:pw@updates.example/x", SQ_E_INSECURE_URL},
        {L"https://updates.example/x?y=1", SQ_E_INSECURE_URL},
        {L"file:///C:/x", SQ_E_INSECURE_URL},
        {L"not a url", SQ_E_INSECURE_URL},
        {L"", SQ_E_NO_URL},
    };
    for (const auto& [text, code] : cases) {
        DWORD got = SQ_OK;
        try {
            CServiceUrl::Parse(text);
        } catch (const CSuiteError& e) {
            got = e.code;
        }
        EXPECT_EQ(code, got) << testing::PrintToString(text);
    }
    const CServiceUrl url = CServiceUrl::Parse(L"https://updates.example/base/");
    // PathOf appends the relative path to the base path, which here already ends in '/'.
    EXPECT_EQ(L"/base/files/a.bin", url.PathOf("files/a.bin"));
}

TEST(PageUrl, KeyCheckedAndValuesEncoded)
{
    const CServiceUrl url = CServiceUrl::Parse(L"https://updates.example:8443/svc");
    // The port and base path are kept, and the partner is UTF-8 percent-encoded: '&' becomes %26,
    // '=' becomes %3D, a space becomes %20 and é becomes %C3%A9.
    EXPECT_EQ(L"https://updates.example:8443/svc/pages/ONLINEHELP?lang=EN&product=KVREG&partner=a%26b%3Dc%20%C3%A9",
              BuildPageAddress(url, L"ONLINEHELP", L"EN", L"KVREG", L"a&b=c \x00e9"));
    EXPECT_TRUE(IsPageKey(L"TK_BAR01"));
    // TK_BAR01 passes; keys that are empty or that hold dots, spaces, '?', '=', '/' or '%' are
    // refused, and so is null.
    for (const wchar_t* key : {L"", L"../x", L"A B", L"A?b=1", L"A/B", L"A%20"})
        EXPECT_FALSE(IsPageKey(key)) << testing::PrintToString(std::wstring(key));
    EXPECT_FALSE(IsPageKey(nullptr));
}

} // namespace
