/*
 * Turns exceptions into text. ExceptionText has the exception fill a fixed buffer, and
 * CurrentExceptionText rethrows the active exception to tell a CException from anything else. An
 * error-code exception describes itself as kind, hexadecimal code and system message, taken from
 * ntdll's message table for NT status codes and from the system table otherwise. Copies into a
 * caller's buffer are cut to fit and always null-terminated.
 */
#include "base/LoggingExceptions.h"
#include "base/Text.h"
#include <cwchar>

std::wstring ExceptionText(const CException& e)
{
    // Text longer than kExceptionTextChars - 1 characters is cut.
    wchar_t buffer[kExceptionTextChars] = {};
    if (!e.GetErrorMessage(buffer, kExceptionTextChars))
        return L"Unknown";
    return buffer;
}

std::wstring CurrentExceptionText()
{
    try {
        // Only valid inside a catch handler; with no active exception, throw; calls
        // std::terminate.
        throw;
    } catch (const CException& e) {
        return ExceptionText(e);
    } catch (...) {
        return L"Unknown";
    }
}

bool CMessageException::GetErrorMessage(wchar_t* buffer, UINT size, UINT*) const
{
    if (!buffer || size == 0)
        return false;
    // One place is kept for the terminator, so size 1 gives an empty string.
    size_t n = std::min<size_t>(m_message.size(), size - 1);
    std::wmemcpy(buffer, m_message.data(), n);
    buffer[n] = L'\0';
    return true;
}

std::wstring CErrorCodeException::Describe() const
{
    // An explicit message replaces the whole code description.
    if (!m_message.empty())
        return m_message;
    static const wchar_t* const kKindNames[] = {L"", L"NT status", L"Win32 error", L"HRESULT"};
    // A kind outside the range gets an empty name, so the text then begins with a space.
    const wchar_t* kind = (m_kind >= ERRKIND_NONE && m_kind <= ERRKIND_HRESULT) ? kKindNames[m_kind] : L"";
    return std::wstring(kind) + L" " + Hex32(m_code) + L": " + SystemErrorText(m_code, m_kind);
}

bool CErrorCodeException::GetErrorMessage(wchar_t* buffer, UINT size, UINT*) const
{
    if (!buffer || size == 0)
        return false;
    std::wstring text = Describe();
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = L'\0';
    return true;
}

// The message carries the code as eight hex digits, for example 0x00000005.
CStructuredExcep::CStructuredExcep(DWORD code)
    : CBaseLoggingException(FormatText(L"A Win32 Exception occurred (0x%08x).", code)), m_code(code)
{
}

namespace {

std::wstring FromSystemTable(DWORD code, HMODULE module)
{
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                  (module ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM);
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer
    // through the cast argument; it is freed with LocalFree.
    DWORD n = ::FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (n == 0 || !text)
        return {};
    std::wstring result(text, n);
    ::LocalFree(text);
    // System messages end in CR/LF, and sometimes a space, which would break one-line logs.
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' '))
        result.pop_back();
    return result;
}

} // namespace

std::wstring SystemErrorText(DWORD code, ERRKIND kind)
{
    std::wstring text;
    if (kind == ERRKIND_NTSTATUS) {
        // ntdll's own message table first; Wine's ntdll has none, so fall back
        // to the text of the matching Win32 error.
        text = FromSystemTable(code, ::GetModuleHandleW(L"ntdll.dll"));
        if (text.empty()) {
            ULONG win32 = ::RtlNtStatusToDosError(static_cast<NTSTATUS>(code));
            // ERROR_MR_MID_NOT_FOUND is the result for a status with no Win32 equivalent.
            if (win32 != ERROR_MR_MID_NOT_FOUND)
                text = FromSystemTable(win32, nullptr);
        }
    } else {
        text = FromSystemTable(code, nullptr);
    }
    // The last resort is the bare code in hex.
    if (text.empty())
        text = Hex32(code);
    return text;
}
