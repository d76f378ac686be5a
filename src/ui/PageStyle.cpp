/*
 * Shared text and look helpers for the pages: formatting a language text with one insert, reading
 * the label face from string resources, telling a missing language text from a real one, and
 * styling a page header.
 */
#include "ui/PageStyle.h"
#include "ui/Label.h"
#include "base/Unique.h"
#include "config/LocalizationKelvane.h"

std::wstring TextWithInsert(std::wstring_view id, const wchar_t* insert)
{
    const std::wstring pattern = GetText(id);
    DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(insert)};
    wchar_t* formatted = nullptr;
    // FORMAT_MESSAGE_ARGUMENT_ARRAY makes the array supply %1, and the system allocates the
    // result. A zero length means formatting failed.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                              FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                          pattern.c_str(), 0, 0, reinterpret_cast<LPWSTR>(&formatted), 0,
                                          reinterpret_cast<va_list*>(inserts));
    UniqueLocal owner(formatted);
    if (length == 0)
        return pattern;
    return std::wstring(formatted, length);
}

std::wstring LabelFaceName()
{
    const wchar_t* text = nullptr;
    // With a buffer size of zero, LoadStringW returns a read-only pointer into the resource. That
    // text need not end in a null, so the returned length bounds it.
    const int length = ::LoadStringW(::GetModuleHandleW(nullptr), 129, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring(L"Arial");
}

std::wstring OptionalText(std::wstring_view id)
{
    // GetText gives "|id|" for a key nobody has.
    std::wstring text = GetText(id);
    // Example: a missing id "FOO" gives "|FOO|", which is 5 = 3 + 2 characters, so an empty string
    // is returned.
    if (text.size() == id.size() + 2 && text.front() == L'|' && text.back() == L'|' &&
        std::wstring_view(text).substr(1, id.size()) == id)
        return {};
    return text;
}

void StylePageHeader(CLabel& header)
{
    header.SetStyle(true, LabelFaceName(), 120, 0x4B0000, 0xFFFFFF);
    // Read back after SetStyle, so only the weight changes on the face and size just set.
    LOGFONTW font = header.Font();
    font.lfWeight = FW_BOLD;
    header.SetLogFont(font);
}
