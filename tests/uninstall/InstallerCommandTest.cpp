/*
 * Checks how BuildInstallerParameters turns an UninstallRequest and an uninstall registry key into
 * the installer's parameters: an /i option with the product code, a quoted USER_BRAND_NAME, a
 * DIALOGMODE taken from the command line and a /l*v log path in the temporary folder.
 * CFakeUninstallKey answers the builder's Open and QueryValue calls from a map and records which
 * key path was opened, so each table row can check the error, the path and the exact text
 * together. Further tests pin the parameters' buffer limit to the character and show how
 * SkipProgramName finds the arguments after the program name.
 */
#include "InstallerCommand.h"
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

namespace {

// 52 characters long, so a 97-character product name opens a 149-character path, while 98
// characters, making 150, fails with ERROR_INSUFFICIENT_BUFFER before any key is opened.
const std::string kKeyPath = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// 38 characters. Padded with 62 blanks to 100 characters it is refused as too long, while the same
// code with four characters of options after it is refused as malformed instead.
const std::string kGuid = "{0F3A1C2B-4D5E-6F70-8192-A3B4C5D6E7F8}";
const std::string kLog = " /l*v \"C:\\T\\KVREG_uninstall.log.txt\"";

// Registry data as stored: strings carry their terminator unless a case leaves it out.
std::string Sz(const std::string& text)
{
    // Adds one NUL so the stored bytes include the terminator, as REG_SZ data usually does; values
    // built without Sz check that the builder copes when it is absent.
    return text + '\0';
}

// Answers like RegOpenKeyExA / RegQueryValueExA over a fixed set of values.
class CFakeUninstallKey final : public IUninstallKey {
public:
    CFakeUninstallKey(bool exists, std::map<std::string, std::string> values)
        : m_exists(exists), m_values(std::move(values))
    {
    }
    // Records the path even when the key is missing, so the test sees which product the builder
    // looked up; if Open is never called the path stays empty.
    LONG Open(const char* subkeyPath) override
    {
        m_openedPath = subkeyPath;
        return m_exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }
    // Follows the registry's size handshake: a buffer smaller than the stored bytes gets
    // ERROR_MORE_DATA and the needed size, with nothing copied. A four-character brand stored with
    // its terminator is 5 bytes, so a 4-byte buffer is told 5; otherwise the bytes, terminator
    // included, are copied and *size is set to their count.
    LONG QueryValue(const char* name, BYTE* data, DWORD* size) override
    {
        auto it = m_values.find(name);
        // A value the map lacks answers the way an absent registry value does.
        if (it == m_values.end())
            return ERROR_FILE_NOT_FOUND;
        DWORD needed = static_cast<DWORD>(it->second.size());
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, it->second.data(), needed);
        *size = needed;
        return ERROR_SUCCESS;
    }
    const std::string& OpenedPath() const { return m_openedPath; }

private:
    bool m_exists;
    std::map<std::string, std::string> m_values;
    std::string m_openedPath;
};

struct BuildCase {
    const char* name;
    std::optional<std::string> internalName;  // none: no version block
    bool keyExists;
    std::map<std::string, std::string> values;
    // Command-line text after the program name; it becomes the DIALOGMODE value.
    std::string arguments;
    // The temporary folder with its trailing backslash, since the log file name is appended to it
    // directly.
    std::string tempDir;
    std::optional<std::string> expectedProduct;  // none: the key is not opened
    DWORD expectedError;
    std::string expectedParameters;  // when expectedError is ERROR_SUCCESS
};

std::map<std::string, std::string> Values(const std::string& code, const std::string& brand)
{
    return {{"Product Code", code}, {"Brand", brand}};
}

// The values most cases use: a well-formed product code and a brand, both stored with terminators.
const std::map<std::string, std::string> kStandard = Values(Sz(kGuid), Sz("Velmark"));
// Everything before the dialog mode for kStandard. The cases show the other shapes: with no Brand
// value the brand appears unquoted as a fallback, and with no key or no usable product code, /i is
// followed by two blanks; without a key, USER_BRAND_NAME is left out entirely.
const std::string kStandardStart = "/i " + kGuid + " USER_BRAND_NAME=\"Velmark\" DIALOGMODE=";

// A brand is quoted as it stands and is refused if it holds a quote or a line break, or ends in a
// backslash that would escape the closing quote; 99 characters fit and 100 do not, with or without
// a stored terminator. The dialog mode is trimmed of blanks and tabs and unquoted, defaults to
// Remove when nothing is left, and is requoted when it holds blanks; inner quotes, control
// characters and a trailing backslash in a value that needs quotes are refused.
const BuildCase kBuildCases[] = {
    // Product name from the internal name.
    {"suffix Uninstaller", "Kelvane Uninstaller", true, kStandard, "", "C:\\T\\", "Kelvane", ERROR_SUCCESS,
     kStandardStart + "Remove" + kLog},
    {"suffix uninstaller", "Acme Cleaner uninstaller", true, kStandard, "", "C:\\T\\", "Acme Cleaner",
     ERROR_SUCCESS, kStandardStart + "Remove" + kLog},
    {"no suffix: whole name", "Kelvane Remover", true, kStandard, "", "C:\\T\\", "Kelvane Remover",
     ERROR_SUCCESS, kStandardStart + "Remove" + kLog},
    {"upper-case suffix searched first", "A uninstaller B Uninstaller", true, kStandard, "", "C:\\T\\",
     "A uninstaller B", ERROR_SUCCESS, kStandardStart + "Remove" + kLog},
    {"no version block", std::nullopt, true, kStandard, "", "C:\\T\\", "Kelvane", ERROR_SUCCESS,
     kStandardStart + "Remove" + kLog},
    {"product name filling the key path", std::string(97, 'p'), true, kStandard, "", "C:\\T\\", std::string(97, 'p'),
     ERROR_SUCCESS, kStandardStart + "Remove" + kLog},
    {"product name too long for the key path", std::string(98, 'p'), true, kStandard, "", "C:\\T\\", std::nullopt,
     ERROR_INSUFFICIENT_BUFFER, ""},

    // The uninstall key and its values.
    {"missing key", "Kelvane Uninstaller", false, {}, "", "C:\\T\\", "Kelvane", ERROR_SUCCESS,
     "/i  DIALOGMODE=Remove" + kLog},
    {"missing Product Code", "Kelvane Uninstaller", true, {{"Brand", Sz("Velmark")}}, "", "C:\\T\\", "Kelvane",
     ERROR_SUCCESS, "/i  USER_BRAND_NAME=\"Velmark\" DIALOGMODE=Remove" + kLog},
    {"empty Product Code", "Kelvane Uninstaller", true, Values(Sz(""), Sz("Velmark")), "", "C:\\T\\", "Kelvane",
     ERROR_SUCCESS, "/i  USER_BRAND_NAME=\"Velmark\" DIALOGMODE=Remove" + kLog},
    {"lower-case GUID", "Kelvane Uninstaller", true,
     Values(Sz("{0f3a1c2b-4d5e-6f70-8192-a3b4c5d6e7f8}"), Sz("Velmark")), "", "C:\\T\\", "Kelvane",
     ERROR_SUCCESS,
     "/i {0f3a1c2b-4d5e-6f70-8192-a3b4c5d6e7f8} USER_BRAND_NAME=\"Velmark\" DIALOGMODE=Remove" + kLog},
    {"Product Code with options after it", "Kelvane Uninstaller", true,
     Values(Sz(kGuid + " /qn"), Sz("Velmark")), "", "C:\\T\\", "Kelvane", ERROR_INVALID_DATA, ""},
    {"Product Code without braces", "Kelvane Uninstaller", true,
     Values(Sz("0F3A1C2B-4D5E-6F70-8192-A3B4C5D6E7F8"), Sz("Velmark")), "", "C:\\T\\", "Kelvane",
     ERROR_INVALID_DATA, ""},
    {"Product Code with a non-hex digit", "Kelvane Uninstaller", true,
     Values(Sz("{0F3A1C2B-4D5E-6F70-8192-A3B4C5D6E7FG}"), Sz("Velmark")), "", "C:\\T\\", "Kelvane",
     ERROR_INVALID_DATA, ""},
    {"Product Code too long for its buffer", "Kelvane Uninstaller", true,
     Values(Sz(kGuid + std::string(62, ' ')), Sz("Velmark")), "", "C:\\T\\", "Kelvane", ERROR_INSUFFICIENT_BUFFER,
     ""},
    {"missing Brand: fallback without quotes", "Kelvane Uninstaller", true, {{"Product Code", Sz(kGuid)}}, "",
     "C:\\T\\", "Kelvane", ERROR_SUCCESS, "/i " + kGuid + " USER_BRAND_NAME=Velmark DIALOGMODE=Remove" + kLog},
    {"Brand with spaces", "Kelvane Uninstaller", true, Values(Sz(kGuid), Sz("Velmark Pro Edition")), "",
     "C:\\T\\", "Kelvane", ERROR_SUCCESS,
     "/i " + kGuid + " USER_BRAND_NAME=\"Velmark Pro Edition\" DIALOGMODE=Remove" + kLog},
    {"Brand with an inner backslash", "Kelvane Uninstaller", true, Values(Sz(kGuid), Sz("AC\\DC")), "",
     "C:\\T\\", "Kelvane", ERROR_SUCCESS,
     "/i " + kGuid + " USER_BRAND_NAME=\"AC\\DC\" DIALOGMODE=Remove" + kLog},
    {"empty Brand", "Kelvane Uninstaller", true, Values(Sz(kGuid), Sz("")), "", "C:\\T\\", "Kelvane",
     ERROR_SUCCESS, "/i " + kGuid + " USER_BRAND_NAME=\"\" DIALOGMODE=Remove" + kLog},
    {"Brand stored without terminator", "Kelvane Uninstaller", true, Values(Sz(kGuid), "Acme"), "", "C:\\T\\",
     "Kelvane", ERROR_SUCCESS, "/i " + kGuid + " USER_BRAND_NAME=\"Acme\" DIALOGMODE=Remove" + kLog},
    {"Brand closing the quote", "Kelvane Uninstaller", true, Values(Sz(kGuid), Sz("Acme\" /qn \"")), "",
     "C:\\T\\", "Kelvane", ERROR_INVALID_DATA, ""},
    {"Brand escaping the closing quote", "Kelvane Uninstaller", true, Values(Sz(kGuid), Sz("Acme\\")), "",
     "C:\\T\\", "Kelvane", ERROR_INVALID_DATA, ""},
    {"Brand with a line break", "Kelvane Uninstaller", true, Values(Sz(kGuid), Sz("Acme\r\n/qn")), "",
     "C:\\T\\", "Kelvane", ERROR_INVALID_DATA, ""},
    {"Brand filling its buffer", "Kelvane Uninstaller", true, Values(Sz(kGuid), Sz(std::string(99, 'b'))), "",
     "C:\\T\\", "Kelvane", ERROR_SUCCESS,
     "/i " + kGuid + " USER_BRAND_NAME=\"" + std::string(99, 'b') + "\" DIALOGMODE=Remove" + kLog},
    {"Brand too long for its buffer", "Kelvane Uninstaller", true, Values(Sz(kGuid), Sz(std::string(100, 'b'))),
     "", "C:\\T\\", "Kelvane", ERROR_INSUFFICIENT_BUFFER, ""},
    {"Brand without terminator filling its buffer", "Kelvane Uninstaller", true,
     Values(Sz(kGuid), std::string(100, 'b')), "", "C:\\T\\", "Kelvane", ERROR_INSUFFICIENT_BUFFER, ""},

    // The command line is the dialog mode.
    {"word", "Kelvane Uninstaller", true, kStandard, "Modify", "C:\\T\\", "Kelvane", ERROR_SUCCESS,
     kStandardStart + "Modify" + kLog},
    {"blanks around the word", "Kelvane Uninstaller", true, kStandard, " \tModify \t", "C:\\T\\", "Kelvane",
     ERROR_SUCCESS, kStandardStart + "Modify" + kLog},
    {"quoted word", "Kelvane Uninstaller", true, kStandard, "\"Modify\"", "C:\\T\\", "Kelvane", ERROR_SUCCESS,
     kStandardStart + "Modify" + kLog},
    {"only blanks", "Kelvane Uninstaller", true, kStandard, "   ", "C:\\T\\", "Kelvane", ERROR_SUCCESS,
     kStandardStart + "Remove" + kLog},
    {"empty quotes", "Kelvane Uninstaller", true, kStandard, "\"\"", "C:\\T\\", "Kelvane", ERROR_SUCCESS,
     kStandardStart + "Remove" + kLog},
    {"words stay one value", "Kelvane Uninstaller", true, kStandard, "Remove /qn", "C:\\T\\", "Kelvane",
     ERROR_SUCCESS, kStandardStart + "\"Remove /qn\"" + kLog},
    {"quoted words", "Kelvane Uninstaller", true, kStandard, "\"Modify Now\"", "C:\\T\\", "Kelvane",
     ERROR_SUCCESS, kStandardStart + "\"Modify Now\"" + kLog},
    {"path without blanks kept verbatim", "Kelvane Uninstaller", true, kStandard, "C:\\dir\\", "C:\\T\\",
     "Kelvane", ERROR_SUCCESS, kStandardStart + "C:\\dir\\" + kLog},
    {"quotes that end the value", "Kelvane Uninstaller", true, kStandard, "\"Remove\" /qn \"x\"", "C:\\T\\",
     "Kelvane", ERROR_INVALID_DATA, ""},
    {"inner quote", "Kelvane Uninstaller", true, kStandard, "Remove\"/qn", "C:\\T\\", "Kelvane",
     ERROR_INVALID_DATA, ""},
    {"words ending in a backslash", "Kelvane Uninstaller", true, kStandard, "a b\\", "C:\\T\\", "Kelvane",
     ERROR_INVALID_DATA, ""},
    {"control character", "Kelvane Uninstaller", true, kStandard, "Remove\n/qn", "C:\\T\\", "Kelvane",
     ERROR_INVALID_DATA, ""},

    // The log path.
    {"no temporary folder", "Kelvane Uninstaller", true, kStandard, "", "", "Kelvane", ERROR_SUCCESS,
     kStandardStart + "Remove /l*v \"C:\\Temp\\KVREG_uninstall.log.txt\""},
    {"temporary folder with a quote", "Kelvane Uninstaller", true, kStandard, "", "C:\\a\" /qn \"b\\", "Kelvane",
     ERROR_INVALID_DATA, ""},
    {"temporary folder too long for the parameters", "Kelvane Uninstaller", true, kStandard, "",
     "C:\\" + std::string(250, 't') + "\\", "Kelvane", ERROR_INSUFFICIENT_BUFFER, ""},
};

} // namespace

TEST(InstallerCommand, BuildsParametersFromKeyAndCommandLine)
{
    for (const BuildCase& c : kBuildCases) {
        SCOPED_TRACE(c.name);
        UninstallRequest request;
        // A null internal name is the case of a program without a version block; the cases then
        // expect the default product name.
        request.internalName = c.internalName ? c.internalName->c_str() : nullptr;
        request.arguments = c.arguments.c_str();
        request.tempDir = c.tempDir.c_str();
        CFakeUninstallKey key(c.keyExists, c.values);
        CInstallerParameters parameters;
        // Leftover text must not survive: each expectation, including the empty one on any error,
        // holds only what this call built.
        parameters.Append("left over");

        DWORD error = BuildInstallerParameters(request, key, parameters);

        EXPECT_EQ(error, c.expectedError);
        // An empty expected path means Open was never called, as when the product name is too long
        // for the key path.
        EXPECT_EQ(key.OpenedPath(), c.expectedProduct ? kKeyPath + *c.expectedProduct : "");
        EXPECT_EQ(parameters.View(), c.expectedParameters);
    }
}

// The parameters may use all 299 characters of their buffer, and not one more.
TEST(InstallerCommand, ParametersFillTheirBufferExactly)
{
    // Everything but the dialog mode: kStandardStart is 79 characters and kLog 36, so fixed is
    // 115. The mode is a run of 'm' with no blanks, so it stays unquoted, and it takes the rest up
    // to kParametersCapacity - 1, leaving the last slot for the terminator.
    const std::string fixed = kStandardStart + kLog;
    for (std::size_t extra : {0u, 1u}) {
        SCOPED_TRACE(extra);
        // With extra 0 the result is exactly one short of the capacity; with extra 1 it would need
        // the terminator's slot and must fail.
        std::string mode(kParametersCapacity - 1 - fixed.size() + extra, 'm');
        UninstallRequest request;
        request.internalName = "Kelvane Uninstaller";
        request.arguments = mode.c_str();
        request.tempDir = "C:\\T\\";
        CFakeUninstallKey key(true, kStandard);
        CInstallerParameters parameters;

        DWORD error = BuildInstallerParameters(request, key, parameters);

        if (extra == 0) {
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
            EXPECT_EQ(parameters.View(), kStandardStart + mode + kLog);
            EXPECT_EQ(parameters.View().size(), kParametersCapacity - 1);
        } else {
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
            // On overflow no partial text is left in the parameters.
            EXPECT_EQ(parameters.View(), "");
        }
    }
}

TEST(InstallerCommand, ArgumentsFollowTheProgramName)
{
    struct Case {
        const char* commandLine;
        const char* arguments;
    };
    // A quoted program name ends at its closing quote even with no blank after it; an unquoted one
    // ends at the first blank or tab. Blanks and tabs before the arguments are skipped and those
    // after them are kept; a quote that is never closed takes the whole line, and an empty line
    // gives empty arguments.
    const Case cases[] = {
        {"\"C:\\Program Files\\Kelvane\\Uninstall.exe\" Modify", "Modify"},
        {"C:\\Kelvane\\Uninstall.exe Modify", "Modify"},
        {"Uninstall.exe\t \tModify", "Modify"},
        {"Uninstall.exe", ""},
        {"\"C:\\Program Files\\Kelvane\\Uninstall.exe\"", ""},
        {"\"C:\\a b\\Uninstall.exe\"Modify", "Modify"},
        {"Uninstall.exe  \"Remove Now\"  ", "\"Remove Now\"  "},
        {"\"C:\\unterminated Modify", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // EXPECT_STREQ compares the text from the returned pointer onward with the expected
        // arguments.
        EXPECT_STREQ(SkipProgramName(c.commandLine), c.arguments);
    }
}
