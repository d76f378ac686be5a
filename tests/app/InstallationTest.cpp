/*
 * Tests the reading of the installation file, an XML document with an application root, into a
 * CInstallation: values are trimmed, the settings key path is built from the brand and the id, and
 * any missing or invalid element makes the read fail without touching the target. LoadInstallation
 * is also checked for filling the process-wide Installation object and creating the data folder
 * under the common application data folder. Each test writes its XML into a scratch folder.
 */
#include "config/Installation.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <shlobj.h>

namespace {

// Each member is one fragment of a valid installation file; a test blanks or replaces a single
// fragment to produce exactly one fault, and Xml joins them all under the root element.
struct Elements {
    std::string id = "id=\"KVREG\"";
    std::string root = "application";
    std::string version = "<version> 2.5.1 </version>";
    std::string partner = "<PartnerID>5</PartnerID>";
    std::string uproduct = "<UProductID>KVREGU</UProductID>";
    std::string tproduct = "<TProductID>KVREGT</TProductID>";
    std::string program = "<program>\n  Kelvane\n</program>";
    std::string brand = "<brand>Velmark</brand>";
    // Empty by default, so the file has no version2 element and NoVersion2 reads true.
    std::string version2;

    std::string Xml() const
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + root + " " + id + ">\n  <configuration>" + version +
               partner + uproduct + tproduct + program + brand + version2 + "</configuration>\n</" + root + ">\n";
    }
};

class InstallationTest : public ::testing::Test {
protected:
    InstallationTest() : dir(L"Installation") {}
    // Writes the XML to Sanquor.cts in the scratch folder and returns its path; every call uses
    // that same file name.
    std::wstring Write(const std::string& xml) { return dir.CreateFile(L"Sanquor.cts", xml); }

    ScratchDir dir;
};

} // namespace

TEST_F(InstallationTest, ReadsTheTrimmedFieldsAndBuildsTheSettingsKey)
{
    CInstallation read;
    // The spaces round the version and the newlines round the program name are trimmed away. The
    // settings key comes from the brand and the id attribute and ends with a backslash.
    ASSERT_TRUE(ReadInstallationFile(Write(Elements().Xml()), read));
    EXPECT_EQ(read.Version, L"2.5.1");
    EXPECT_EQ(read.PartnerID, L"5");
    EXPECT_EQ(read.UProductID, L"KVREGU");
    EXPECT_EQ(read.TProductID, L"KVREGT");
    EXPECT_EQ(read.ProgramName, L"Kelvane");
    EXPECT_EQ(read.Brand, L"Velmark");
    EXPECT_TRUE(read.NoVersion2);
    EXPECT_EQ(read.SettingsKeyPath, L"SOFTWARE\\Velmark\\KVREG\\");

    Elements withVersion2;
    // An empty version2 element is enough to clear NoVersion2.
    withVersion2.version2 = "<version2/>";
    ASSERT_TRUE(ReadInstallationFile(Write(withVersion2.Xml()), read));
    EXPECT_FALSE(read.NoVersion2);
}

TEST_F(InstallationTest, AnythingMissingOrWrongIsAFailureThatChangesNothing)
{
    // The id must match in case, the root must be named application, and every element must be
    // present. The brand must be non-blank and hold no path, and the program must hold no
    // separator; the truncated case cuts the valid document after 120 characters.
    struct Case {
        const char* name;
        std::string xml;
    } cases[] = {
        {"id in another case", [] { Elements e; e.id = "id=\"kvreg\""; return e.Xml(); }()},
        {"no id", [] { Elements e; e.id = ""; return e.Xml(); }()},
        {"another document element", [] { Elements e; e.root = "installation"; return e.Xml(); }()},
        {"no version", [] { Elements e; e.version = ""; return e.Xml(); }()},
        {"no PartnerID", [] { Elements e; e.partner = ""; return e.Xml(); }()},
        {"no UProductID", [] { Elements e; e.uproduct = ""; return e.Xml(); }()},
        {"no TProductID", [] { Elements e; e.tproduct = ""; return e.Xml(); }()},
        {"no program", [] { Elements e; e.program = ""; return e.Xml(); }()},
        {"no brand", [] { Elements e; e.brand = ""; return e.Xml(); }()},
        {"empty brand", [] { Elements e; e.brand = "<brand>  </brand>"; return e.Xml(); }()},
        {"brand with a path", [] { Elements e; e.brand = "<brand>..\\Other</brand>"; return e.Xml(); }()},
        {"program with a separator", [] { Elements e; e.program = "<program>a/b</program>"; return e.Xml(); }()},
        {"truncated", Elements().Xml().substr(0, 120)},
        {"not XML", "version=1"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        CInstallation read;
        // The sentinel brand shows that a failing read leaves the target exactly as it was.
        read.Brand = L"unchanged";
        EXPECT_FALSE(ReadInstallationFile(Write(c.xml), read)) << c.name;
        EXPECT_EQ(read.Brand, L"unchanged") << c.name;
    }
    CInstallation read;
    // A file that does not exist fails the same way.
    EXPECT_FALSE(ReadInstallationFile(dir.Path() + L"\\missing.cts", read));
}

TEST_F(InstallationTest, LoadInstallationFillsTheProcessWideObjectAndCreatesTheDataFolder)
{
    // LoadInstallation replaces the process-wide object, so it is saved here and put back at the
    // end for the tests that follow.
    CInstallation saved = Installation();
    Elements e;
    e.brand = "<brand>KelvaneTestsBrand</brand>";
    ASSERT_TRUE(LoadInstallation(Write(e.Xml())));
    wchar_t common[MAX_PATH];
    ASSERT_EQ(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common), S_OK);
    // The data folder is the common application data folder, then the brand, then the program
    // name, and the load creates it.
    std::wstring expected = std::wstring(common) + L"\\KelvaneTestsBrand\\Kelvane";
    EXPECT_EQ(Installation().DataFolder, expected);
    DWORD attributes = ::GetFileAttributesW(expected.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(Installation().Brand, L"KelvaneTestsBrand");
    // A second run finds the folder there.
    InitDataFolder(Installation());
    EXPECT_EQ(Installation().DataFolder, expected);

    // A failed load leaves the object as the earlier successful load set it.
    EXPECT_FALSE(LoadInstallation(Write("<application/>")));
    EXPECT_EQ(Installation().Brand, L"KelvaneTestsBrand");

    DeleteTree(std::wstring(common) + L"\\KelvaneTestsBrand");
    Installation() = saved;
}

TEST_F(InstallationTest, TheProgramFolderIsWhereTheProgramIs)
{
    // ProgramFolder has no trailing backslash and is a prefix of the running test executable's
    // path.
    std::wstring folder = Installation().ProgramFolder;
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), L'\\');
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_EQ(std::wstring(self).substr(0, folder.size()), folder);
}
