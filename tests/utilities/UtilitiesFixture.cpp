#include "UtilitiesFixture.h"
#include "UtilitiesTestIds.h"
#include "config/Installation.h"
#include "base/LoggingExceptions.h"
#include "base/Text.h"

std::vector<std::wstring>& PageMessages()
{
    static std::vector<std::wstring> messages;
    return messages;
}

void UtilitiesFixture::Open(bool version2)
{
    PageMessages().clear();
    m_savedNoVersion2 = Installation().NoVersion2;
    Installation().NoVersion2 = !version2;
    m_host = std::make_unique<uitest::TestDialog>(IDD_UTILITIES_HOST, L"dlgMainWindow");
    ASSERT_NE(m_host->Show(), nullptr);
    m_main.window = m_host->Handle();
    SetMainWindow(&m_main);
    m_mainHolder = std::make_unique<CTabPageHolder>(*m_host);
    m_page = std::make_unique<CUtilitiesPage>();
    try {
        // If building the page throws, the test fails with the exception text followed by every
        // captured log message, one per line.
        m_mainHolder->AddPage(*m_page, m_mainHolder->AreaOf(IDC_UTILITIES_HOST_AREA));
    } catch (const CException& e) {
        std::string log;
        for (const LoggedMessage& m : m_log.Messages())
            log += ToUtf8(m.text) + "\n";
        FAIL() << "the utilities page could not be made: " << ToUtf8(ExceptionText(e)) << "\n" << log;
    }
    m_mainHolder->ShowPage(*m_page);
    uitest::Pump(100);
}

void UtilitiesFixture::TearDown()
{
    if (m_host && m_host->Handle())
        ::DestroyWindow(m_host->Handle());
    uitest::Pump();
    m_page.reset();
    m_mainHolder.reset();
    m_host.reset();
    SetMainWindow(nullptr);
    Installation().NoVersion2 = m_savedNoVersion2;
}

void UtilitiesFixture::ExpectSoundPage(const uitest::LayoutOptions& options)
{
    // Layout is checked only at 144 DPI or below. At higher DPI the call does nothing.
    if (uitest::RunDpi() <= 144)
        uitest::ExpectSoundLayout(Window(), options);
}

void UtilitiesFixture::Shot(const std::wstring& page, const std::wstring& state)
{
    uitest::ExpectShot(uitest::CaptureClient(Window()), L"utilities", page, state);
}
