#include "InstallerCommand.h"

namespace {

constexpr std::string_view kFallbackBrand = "Velmark";
constexpr std::string_view kDefaultDialogMode = "Remove";
constexpr char kFallbackTempDir[] = "C:\\Temp\\";
constexpr std::string_view kLogName = "KVREG_uninstall.log.txt";

bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

// A double quote ends a quoted value in every parser of the installer's
// command line, and control characters are separators to some of them.
bool HasUnsafeCharacter(std::string_view value) noexcept
{
    for (char c : value) {
        if (c == '"' || static_cast<unsigned char>(c) < 0x20)
            return true;
    }
    return false;
}

bool HasBlank(std::string_view value) noexcept
{
    return value.find_first_of(" \t") != std::string_view::npos;
}

// A backslash before the closing quote escapes it under CommandLineToArgvW
// rules. The walk keeps the trail byte of a double-byte character (which can
// be 0x5C) from counting as a backslash.
bool EndsWithBackslash(std::string_view value) noexcept
{
    bool backslash = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (::IsDBCSLeadByte(static_cast<BYTE>(value[i])) && i + 1 < value.size()) {
            ++i;
            backslash = false;
        } else {
            backslash = value[i] == '\\';
        }
    }
    return backslash;
}

// Appends one property value so that it stays one value: in quotes when asked
// or when it holds blanks. Refused when it holds a quote or a control
// character, or when a backslash would stand before its closing quote.
DWORD AppendPropertyValue(CInstallerParameters& parameters, std::string_view value,
                          bool alwaysQuote) noexcept
{
    if (HasUnsafeCharacter(value))
        return ERROR_INVALID_DATA;
    bool quote = alwaysQuote || HasBlank(value);
    if (quote && EndsWithBackslash(value))
        return ERROR_INVALID_DATA;
    bool fits = quote ? parameters.Append("\"") && parameters.Append(value) && parameters.Append("\"")
                      : parameters.Append(value);
    return fits ? ERROR_SUCCESS : ERROR_INSUFFICIENT_BUFFER;
}

// Reads a string value into a fixed buffer. The stored data need not end in
// a terminator; data that does not fit with one is reported as too long
// rather than cut.
template <std::size_t N>
LONG ReadString(IUninstallKey& key, const char* name, char (&buffer)[N], std::string_view& text) noexcept
{
    DWORD size = N;
    LONG status = key.QueryValue(name, reinterpret_cast<BYTE*>(buffer), &size);
    if (status == ERROR_MORE_DATA)
        return ERROR_INSUFFICIENT_BUFFER;
    if (status != ERROR_SUCCESS)
        return status;
    if (size > N)
        return ERROR_INSUFFICIENT_BUFFER;
    const void* end = std::memchr(buffer, '\0', size);
    if (end == nullptr) {
        if (size == N)
            return ERROR_INSUFFICIENT_BUFFER;
        buffer[size] = '\0';
    }
    text = buffer;
    return ERROR_SUCCESS;
}

bool IsHex(char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
bool IsBracedGuid(std::string_view text) noexcept
{
    constexpr std::string_view kPattern = "{........-....-....-....-............}";
    if (text.size() != kPattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool ok = kPattern[i] == '.' ? IsHex(text[i]) : text[i] == kPattern[i];
        if (!ok)
            return false;
    }
    return true;
}

// A missing or empty value leaves the product code out and lets the installer
// report it; anything else must be a braced GUID, since it is written into
// the command unquoted.
DWORD AppendProductCode(IUninstallKey& key, CInstallerParameters& parameters) noexcept
{
    char buffer[kProductCodeCapacity];
    std::string_view code;
    LONG status = ReadString(key, "Product Code", buffer, code);
    if (status == ERROR_INSUFFICIENT_BUFFER)
        return ERROR_INSUFFICIENT_BUFFER;
    if (status != ERROR_SUCCESS || code.empty())
        return ERROR_SUCCESS;
    if (!IsBracedGuid(code))
        return ERROR_INVALID_DATA;
    return parameters.Append(code) ? ERROR_SUCCESS : ERROR_INSUFFICIENT_BUFFER;
}

DWORD AppendBrand(IUninstallKey& key, CInstallerParameters& parameters) noexcept
{
    char buffer[kBrandCapacity];
    std::string_view brand;
    LONG status = ReadString(key, "Brand", buffer, brand);
    if (status == ERROR_INSUFFICIENT_BUFFER)
        return ERROR_INSUFFICIENT_BUFFER;
    if (!parameters.Append(" USER_BRAND_NAME="))
        return ERROR_INSUFFICIENT_BUFFER;
    if (status != ERROR_SUCCESS)
        return parameters.Append(kFallbackBrand) ? ERROR_SUCCESS : ERROR_INSUFFICIENT_BUFFER;
    return AppendPropertyValue(parameters, brand, true);
}

// The whole argument text is the dialog mode. One pair of quotes around all
// of it is how a caller writes a value with blanks, so it is taken off; the
// value is then quoted again as the installer needs.
std::string_view DialogMode(const char* arguments) noexcept
{
    std::string_view mode = arguments ? arguments : "";
    while (!mode.empty() && IsBlank(mode.front()))
        mode.remove_prefix(1);
    while (!mode.empty() && IsBlank(mode.back()))
        mode.remove_suffix(1);
    if (mode.size() >= 2 && mode.front() == '"' && mode.back() == '"') {
        mode.remove_prefix(1);
        mode.remove_suffix(1);
    }
    return mode.empty() ? kDefaultDialogMode : mode;
}

DWORD AppendDialogMode(const char* arguments, CInstallerParameters& parameters) noexcept
{
    if (!parameters.Append(" DIALOGMODE="))
        return ERROR_INSUFFICIENT_BUFFER;
    return AppendPropertyValue(parameters, DialogMode(arguments), false);
}

DWORD AppendLogPath(const char* tempDir, CInstallerParameters& parameters) noexcept
{
    std::string_view folder = LogFolder(tempDir);
    if (HasUnsafeCharacter(folder))
        return ERROR_INVALID_DATA;
    bool fits = parameters.Append(" /l*v \"") && parameters.Append(folder) && parameters.Append(kLogName) &&
                parameters.Append("\"");
    return fits ? ERROR_SUCCESS : ERROR_INSUFFICIENT_BUFFER;
}

// The product name is bounded only by the key path it goes into.
DWORD AppendKeyValues(std::string_view productName, IUninstallKey& key, CInstallerParameters& parameters) noexcept
{
    CFixedText<kSubkeyCapacity> subkey;
    if (!subkey.Append(kUninstallKeyPath) || !subkey.Append(productName))
        return ERROR_INSUFFICIENT_BUFFER;
    if (key.Open(subkey.c_str()) != ERROR_SUCCESS)
        return ERROR_SUCCESS;
    DWORD error = AppendProductCode(key, parameters);
    if (error == ERROR_SUCCESS)
        error = AppendBrand(key, parameters);
    return error;
}

}  // namespace

std::string_view ProductNameFromInternalName(const char* internalName) noexcept
{
    if (internalName == nullptr)
        return kDefaultProductName;
    std::string_view name = internalName;
    std::size_t at = name.find(" Uninstaller");
    if (at == std::string_view::npos)
        at = name.find(" uninstaller");
    return at == std::string_view::npos ? name : std::string_view(name.data(), at);
}

const char* SkipProgramName(const char* commandLine) noexcept
{
    const char* p = commandLine ? commandLine : "";
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"')
            ++p;
        if (*p == '"')
            ++p;
    } else {
        while (*p != '\0' && !IsBlank(*p))
            ++p;
    }
    while (IsBlank(*p))
        ++p;
    return p;
}

const char* LogFolder(const char* tempDir) noexcept
{
    return tempDir != nullptr && *tempDir != '\0' ? tempDir : kFallbackTempDir;
}

DWORD BuildInstallerParameters(const UninstallRequest& request, IUninstallKey& key,
                               CInstallerParameters& parameters) noexcept
{
    parameters.Clear();
    parameters.Append("/i ");
    DWORD error = AppendKeyValues(ProductNameFromInternalName(request.internalName), key, parameters);
    if (error == ERROR_SUCCESS)
        error = AppendDialogMode(request.arguments, parameters);
    if (error == ERROR_SUCCESS)
        error = AppendLogPath(request.tempDir, parameters);
    if (error != ERROR_SUCCESS)
        parameters.Clear();
    return error;
}
