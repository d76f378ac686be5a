/*
 * Reports sound-event registrations under the user's AppEvents\Schemes\Apps whose default value is
 * not a valid file path. OnStartScan chains three iterators: the keys of each app, then each
 * event's ".Current" or ".Default" key, then that key's default string. PerformTest reads the
 * current string from the last of them. OnStartScan must run before PerformTest, since m_values
 * stays null until it does.
 */
#include "scanners/RegScannerSoundAppEvents.h"
#include "registry/RegKeyIterator.h"
#include "registry/RegKeyStaticIterator.h"
#include "scan/Resolvers.h"
#include "scanners/FilePathEvaluator.h"
#include "scanners/PathEvidence.h"
#include "scanners/ScannerChains.h"

namespace {
constexpr REGPROBLEM_TYPE_NEW kCode = 0x8E000111;
} // namespace

CRegScannerSoundAppEvents::CRegScannerSoundAppEvents(LogBatchPtr batch, const CWhiteListSifter& whitelist)
    : CBaseRegScanner(std::move(batch), REGPROBLEM_SOUND_APP_EVENT, whitelist),
      m_testing(ChildBatch(LogBatchRef(), L"Testing"))
{
}

void CRegScannerSoundAppEvents::OnStartScan()
{
    LogBatchPtr iteration = ChildBatch(LogBatchRef(), L"Iteration");
    auto apps = std::make_unique<CRegKeyStaticIteratorWithRoot>(HKEY_CURRENT_USER, L"AppEvents\\Schemes\\Apps",
                                                                ChainFilter(),
                                                                ChildBatch(iteration, L"HKCU\\AppEvents\\Schemes\\Apps"));
    auto sounds = ChainLink<CRegKeyIterator>(std::move(apps), ChildBatch(iteration, L"{*\\*\\[.Current|.Default])"),
                                             PatternCtrl({L"*", L"*", L"|.Current|.Default"}));
    auto values = ChainLink<CRegStringIterator>(std::move(sounds), ChildBatch(iteration, L"Default Value"),
                                                FlatCtrl(kDefaultValueOnly));
    // The chain is released into SetTestIterator, so m_values is only a view that PerformTest
    // reads through.
    m_values = values.get();
    SetTestIterator(values.release());
}

void CRegScannerSoundAppEvents::PerformTest()
{
    const std::wstring& sound = m_values->GetText();
    if (IsValidFilePath(sound))
        return;
    // The empty value name and a key resolver mean the whole ".Current" or ".Default" key is
    // deleted, not just its default value.
    ReportProblem(std::make_unique<CDeleteKeyResolver>(m_testing), ProblemKeyPath(*m_values->GetKeyLink()),
                  std::wstring(), sound, kCode, [&] { return PathEvidence(sound); });
}
