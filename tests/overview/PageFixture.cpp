#include "PageFixture.h"
#include "base/Clock.h"
#include "base/LoggingExceptions.h"
#include "config/Installation.h"
#include "config/Settings.h"

void PageTest::CleanSettings()
{
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(L"SOFTWARE\\") + kBrand).c_str());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"SOFTWARE\\") + kBrand).c_str());
}

void PageTest::SetUp()
{
    SetSettingsBrand(kBrand);
    CleanSettings();
    CInstallation& installation = Installation();
    // Saved so that TearDown can put these values back.
    m_savedData = installation.DataFolder;
    m_savedPartner = installation.PartnerID;
    m_savedTips = installation.TProductID;
    installation.DataFolder = m_data.Path();
    installation.PartnerID = L"7";
    installation.TProductID = L"KVTESTTIPS";
    ASSERT_NE(m_host.Show(), nullptr);
    m_main.window = m_host.Handle();
    SetMainWindow(&m_main);
    m_holder = std::make_unique<CTabPageHolder>(m_host);
}

void PageTest::TearDown()
{
    SetMainWindow(nullptr);
    SetClockForTesting(nullptr);
    CInstallation& installation = Installation();
    installation.DataFolder = m_savedData;
    installation.PartnerID = m_savedPartner;
    installation.TProductID = m_savedTips;
    CleanSettings();
    SetSettingsBrand(L"Velmark");
}

void PageTest::Show(CBaseTabPage& page, CTabPageHolder* holder)
{
    if (!holder)
        holder = m_holder.get();
    RECT client{};
    ::GetClientRect(m_host.Handle(), &client);
    // A CException from AddPage becomes a test failure that carries its message; FAIL returns from
    // Show before ShowPage is reached.
    try {
        holder->AddPage(page, client);
    } catch (const CException& e) {
        wchar_t message[512] = L"";
        e.GetErrorMessage(message, 512);
        FAIL() << "the page could not be made: " << testing::PrintToString(std::wstring(message));
    }
    holder->ShowPage(page);
    uitest::BringToFront(m_host.Handle());
    uitest::Pump(50);
}

void PageTest::SetLanguage(const std::wstring& code)
{
    WriteSettingString(L"Misc", HKEY_LOCAL_MACHINE, L"Lang", code);
}

void PageTest::WriteDataFile(const std::wstring& name, const std::string& content)
{
    m_data.CreateFile(name, content);
}
