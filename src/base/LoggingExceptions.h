#pragma once
// The program's exception family and error kinds. Every class can describe
// itself through GetErrorMessage; the debugging log writes one into a batch
// (LogExceptionToBatch in logs/DebuggingLog.h).
#include "base/Windows.h"
#include <string>
#include <string_view>

// Result-pair kinds: what a stored code means.
enum ERRKIND : int {
    ERRKIND_NONE = 0,
    ERRKIND_NTSTATUS = 1,
    ERRKIND_WIN32 = 2,
    ERRKIND_HRESULT = 3,
};

// Base of the framework's exceptions.
class CException {
public:
    virtual ~CException() = default;
    // Copies the description into buffer (truncated to fit, always terminated).
    // Returns false only when nothing could be copied.
    virtual bool GetErrorMessage(wchar_t* buffer, UINT size, UINT* helpContext = nullptr) const = 0;
};

// Size of the buffer that catch sites read exception texts into.
constexpr UINT kExceptionTextChars = 256;

// The text of an exception as a catch site sees it (256 characters at most).
std::wstring ExceptionText(const CException& e);
// Inside a catch block: the current exception's text, "Unknown" for anything
// that is not one of ours.
std::wstring CurrentExceptionText();

class CMessageException : public CException {
public:
    explicit CMessageException(std::wstring message) : m_message(std::move(message)) {}
    bool GetErrorMessage(wchar_t* buffer, UINT size, UINT* helpContext = nullptr) const override;
    const std::wstring& Message() const noexcept { return m_message; }

protected:
    std::wstring m_message;
};

class CBaseLoggingException : public CMessageException {
public:
    using CMessageException::CMessageException;
};

class CErrorCodeException : public CBaseLoggingException {
public:
    CErrorCodeException(DWORD code, ERRKIND kind, std::wstring message = {})
        : CBaseLoggingException(std::move(message)), m_code(code), m_kind(kind) {}
    DWORD Code() const noexcept { return m_code; }
    ERRKIND Kind() const noexcept { return m_kind; }
    // Without a stored text the description is made from the code, so that a
    // log or message box never shows an empty reason.
    bool GetErrorMessage(wchar_t* buffer, UINT size, UINT* helpContext = nullptr) const override;

private:
    std::wstring Describe() const;
    DWORD m_code;
    ERRKIND m_kind;
};

// A processor exception (access violation and the like) turned into a C++ one.
class CStructuredExcep : public CBaseLoggingException {
public:
    explicit CStructuredExcep(DWORD code);
    DWORD Code() const noexcept { return m_code; }

private:
    DWORD m_code;
};

// Thrown when a value is read in a layout or type that does not allow it.
class CImproperValueTypeException : public CMessageException {
public:
    CImproperValueTypeException() : CMessageException(L"CNtRegValue data being accessed incorrectly") {}
};

// System text for a status of the given kind; the code in hexadecimal when
// the system has none. Never empty.
std::wstring SystemErrorText(DWORD code, ERRKIND kind);
