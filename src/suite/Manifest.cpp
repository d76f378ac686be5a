/*
 * Parses the signed manifest into entries and supplies the name checks the exports also use.
 * ParseManifest cuts the bytes at each '\n', ParseLine splits a line at single spaces into six
 * fields and checks each with the helpers below, and FindEntry serves both the duplicate check
 * during parsing and lookups afterwards. Every refusal goes through Fail and rejects the whole
 * manifest rather than skipping a line. Only accepted fields are copied into ManifestEntry;
 * nothing is shared between calls.
 */
#include "suite/Manifest.h"
#include "suite/SuiteError.h"

namespace {

bool IsWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Empty text and text longer than maxDigits are refused, so callers get both a presence check and
// a length bound.
bool IsDigits(std::string_view text, size_t maxDigits)
{
    if (text.empty() || text.size() > maxDigits)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Splits at single spaces; false on an empty field.
bool SplitFields(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    size_t start = 0;
    for (;;) {
        const size_t space = line.find(' ', start);
        std::string_view field = line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start);
        if (field.empty())
            return false;
        fields.push_back(field);
        if (space == std::string_view::npos)
            return true;
        start = space + 1;
    }
}

bool ParseSize(std::string_view text, uint64_t& size)
{
    // Thirteen digits at most keeps the sum far below 2^64, so it cannot overflow. A leading zero
    // is refused so each size has one spelling: "0" passes, "07" fails.
    if (!IsDigits(text, 13) || (text.size() > 1 && text[0] == '0'))
        return false;
    size = 0;
    for (char c : text)
        size = size * 10 + static_cast<uint64_t>(c - '0');
    // 2^40 is 1099511627776, itself thirteen digits, so a thirteen-digit text can still exceed the
    // limit and fail here.
    return size <= kManifestMaxFileSize;
}

bool ParseDigest(std::string_view text, Sha256Digest& digest)
{
    if (text.size() != 64)
        return false;
    // Two hex digits make each byte: "0a" gives 0*16+10 = 10.
    for (size_t i = 0; i < 32; ++i) {
        int value = 0;
        for (char c : text.substr(2 * i, 2)) {
            int nibble;
            if (c >= '0' && c <= '9')
                nibble = c - '0';
            else if (c >= 'a' && c <= 'f')
                nibble = c - 'a' + 10;
            else
                return false; // lower case only: one spelling per digest
            value = value * 16 + nibble;
        }
        digest[i] = static_cast<uint8_t>(value);
    }
    return true;
}

ManifestEntry ParseLine(std::string_view line)
{
    std::vector<std::string_view> fields;
    // An empty line also lands here, because SplitFields refuses the empty field.
    if (!SplitFields(line, fields) || fields.size() != 6)
        Fail(SQ_E_MANIFEST_FORMAT);
    ManifestEntry entry{};
    if (fields[0] == "update")
        entry.kind = ManifestEntry::Update;
    else if (fields[0] == "file")
        entry.kind = ManifestEntry::File;
    else
        Fail(SQ_E_MANIFEST_FORMAT);
    // Field 2 is checked as a version for updates and as a file name for files.
    const bool nameOk = entry.kind == ManifestEntry::Update ? IsVersionText(fields[2]) : IsFileName(fields[2]);
    if (!IsProductCode(fields[1]) || !nameOk || !ParseSize(fields[3], entry.size) ||
        !ParseDigest(fields[4], entry.sha256) || !IsRelativePath(fields[5]))
        Fail(SQ_E_MANIFEST_FORMAT);
    entry.product = fields[1];
    entry.name = fields[2];
    entry.path = fields[5];
    return entry;
}

} // namespace

bool IsProductCode(std::string_view text)
{
    if (text.empty() || text.size() > 64)
        return false;
    for (char c : text)
        if (!IsWordChar(c))
            return false;
    return true;
}

bool IsFileName(std::string_view text)
{
    if (text.empty() || text.size() > 128 || text[0] == '.')
        return false;
    for (char c : text)
        if (!IsWordChar(c) && c != '.' && c != '-')
            return false;
    return true;
}

bool IsVersionText(std::string_view text)
{
    size_t parts = 0;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        if (!IsDigits(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start), 9))
            return false;
        if (++parts > 4)
            return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

// Every segment must pass IsFileName, so "." and ".." segments, empty segments from leading,
// trailing or doubled '/', and backslashes are all refused.
bool IsRelativePath(std::string_view text)
{
    if (text.empty() || text.size() > 512)
        return false;
    size_t start = 0;
    for (;;) {
        const size_t slash = text.find('/', start);
        if (!IsFileName(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start)))
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

std::vector<ManifestEntry> ParseManifest(std::string_view bytes)
{
    if (bytes.size() > kManifestMaxBytes)
        Fail(SQ_E_MANIFEST_SIZE);
    // Because the last byte is '\n', find below never returns npos inside the loop, and end + 1
    // reaches exactly bytes.size() after the last line.
    if (bytes.empty() || bytes.back() != '\n')
        Fail(SQ_E_MANIFEST_FORMAT);
    std::vector<ManifestEntry> entries;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        ManifestEntry entry = ParseLine(bytes.substr(start, end - start));
        // Two entries for one thing would make the answer depend on order.
        if (FindEntry(entries, entry.kind, entry.product, entry.kind == ManifestEntry::File ? entry.name : ""))
            Fail(SQ_E_MANIFEST_FORMAT);
        entries.push_back(std::move(entry));
        start = end + 1;
    }
    return entries;
}

const ManifestEntry* FindEntry(const std::vector<ManifestEntry>& entries, ManifestEntry::Kind kind,
                               std::string_view product, std::string_view name)
{
    // For Update the name argument is not compared, matching the empty name ParseManifest passes.
    for (const ManifestEntry& entry : entries)
        if (entry.kind == kind && entry.product == product && (kind == ManifestEntry::Update || entry.name == name))
            return &entry;
    return nullptr;
}

bool ToAscii(const wchar_t* text, std::string& out)
{
    out.clear();
    if (!text)
        return false;
    // Only printable ASCII 0x20 to 0x7E is accepted. On false, out holds the characters read
    // before the refused one.
    for (; *text; ++text) {
        if (*text < 0x20 || *text > 0x7E)
            return false;
        out.push_back(static_cast<char>(*text));
    }
    return true;
}
