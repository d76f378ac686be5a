/*
 * Maps whitelist category names to bit positions, turns a separated list of names into a category
 * mask, and builds the UTF-8 match key that each whitelist item keeps next to its trimmed text.
 */
#include "exclusions/WhiteListItem.h"
#include "base/Text.h"

namespace {

const wchar_t* const kCategoryNames[kWhiteListCategoryCount] = {
    L"ComActiveX", L"Uninstall", L"Fonts",     L"SharedDlls", L"AppPaths",
    L"HelpInfo",   L"Statups",   L"FilePaths", L"Shortcuts",  L"EmptyKeys",
    L"FileAssociations", L"SharedFolders", L"InvalidClassKeys", L"SoundApps", L"TypeLibs",
};

} // namespace

const wchar_t* WhiteListCategoryName(int category)
{
    // Negative or too large indexes give null rather than reading past the table.
    return category >= 0 && category < kWhiteListCategoryCount ? kCategoryNames[category] : nullptr;
}

int FindWhiteListCategory(std::wstring_view name)
{
    for (int i = 0; i < kWhiteListCategoryCount; ++i) {
        if (EqualsNoCase(name, kCategoryNames[i]))
            return i;
    }
    return -1;
}

DWORD ParseWhiteListScan(std::wstring_view value)
{
    DWORD mask = 0;
    while (!value.empty()) {
        // On the last piece this is npos, and substr(0, npos) then takes the rest.
        size_t end = value.find_first_of(L",;");
        // Example: "Fonts; bogus ,AppPaths" sets bits 2 and 4, giving mask 0x14.
        int category = FindWhiteListCategory(Trim(value.substr(0, end)));
        if (category >= 0)
            mask |= DWORD{1} << category;
        if (end == std::wstring_view::npos)
            break;
        value.remove_prefix(end + 1);
    }
    return mask;
}

std::string WhiteListMatchKey(std::wstring_view text)
{
    std::string key;
    key.reserve(text.size());
    wchar_t pending = 0;
    // This sink always returns false, so the walk never stops early and the whole text is encoded.
    auto append = [&key](unsigned char b) {
        key.push_back(static_cast<char>(b));
        return false;
    };
    ForEachWhiteListByte(text, pending, append);
    // pending is nonzero only when the text's last unit is a high surrogate.
    if (pending)
        key += "\xEF\xBF\xBD"; // a lone high surrogate at the end
    return key;
}

// m_text is declared before m_key, so the key is built from the trimmed text.
CWhiteListItem::CWhiteListItem(std::wstring_view text, DWORD mask)
    : m_mask(mask), m_text(Trim(text)), m_key(WhiteListMatchKey(m_text))
{
}
