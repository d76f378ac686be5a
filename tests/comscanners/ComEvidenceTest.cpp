// Evidence of the COM scanners' problems: the chain of registrations from the
// reported entry to its broken end, each link with what was wrong there.
#include "ComTestSupport.h"
#include "base/Text.h"
#include "scan/ScannerTable.h"
#include <gtest/gtest.h>

namespace {

struct Chain {
    std::vector<const CEvidenceFact*> links; // the "Link" facts in order
    const CProblemEvidence* evidence = nullptr;
};

std::string Dump(const CProblemEvidence& e)
{
    std::string text;
    for (const std::wstring& line : DescribeEvidence(e))
        text += ToUtf8(line) + "\n";
    return text;
}

class ComEvidence : public ::testing::Test {
protected:
    ComEvidence() : whitelist(MakeWhitelist(true)), validators(CreateRegStructValidators(*whitelist)) {}

    IScanner& Run(int category, bool evidence = true)
    {
        ScannerContext context{GetNullBatch(), *whitelist, validators.get()};
        scanners.push_back(GetScannerFactory(category)(context));
        scanners.back()->CollectEvidence(evidence);
        RunScanner(*scanners.back());
        return *scanners.back();
    }
    // The evidence of the scanner's problem whose key path ends with keyEnd
    // and whose value is value.
    static Chain Find(IScanner& scanner, const std::wstring& keyEnd, const std::wstring& value)
    {
        Chain chain;
        ProblemIteratorPtr it = scanner.GetProblems();
        while (it->Next()) {
            const CNewRegProblem& p = *it->Current();
            const std::wstring key = ToUpper(p.KeyPath());
            if (!key.ends_with(ToUpper(keyEnd)) || !EqualsNoCase(p.ValueName(), value))
                continue;
            chain.evidence = p.Evidence();
        }
        if (!chain.evidence) {
            ADD_FAILURE() << "no problem with evidence at " << ToUtf8(keyEnd) << " | " << ToUtf8(value);
            return chain;
        }
        for (const CEvidenceFact& f : chain.evidence->facts)
            if (f.role == EvidenceRole::Link)
                chain.links.push_back(&f);
        return chain;
    }

    std::unique_ptr<CWhiteListSifter> whitelist;
    std::unique_ptr<CRegStructValidators> validators;
    std::vector<std::unique_ptr<IScanner>> scanners;
};

// A file at the end of a chain is judged with its candidates.
bool NamesMissingFile(const CProblemEvidence& e, const std::wstring& file)
{
    const std::wstring folder = file.substr(0, file.rfind(L'\\'));
    for (const CEvidenceFact& f : e.facts)
        if (f.role == EvidenceRole::Candidate && f.answer == EvidenceAnswer::Missing &&
            EqualsNoCase(f.subject.substr(0, folder.size()), folder))
            return true;
    return false;
}

} // namespace

TEST_F(ComEvidence, ChainsLeadFromTheReportedEntryToTheBrokenEnd)
{
    ComFiles files;
    const std::wstring gone = files.dir.Path() + L"\\GoneServers\\gone.dll";
    PlantedClasses planted;
    const HKEY hklm = HKEY_LOCAL_MACHINE;
    // A class whose only entry is a server that is gone: the class goes whole.
    const std::wstring dead = L"CLSID\\" + TestGuid(71);
    planted.Str(hklm, dead + L"\\InprocServer32", L"", gone);
    // A class with a name and a dead server: the server entry goes.
    const std::wstring named = L"CLSID\\" + TestGuid(74);
    planted.Str(hklm, named, L"", L"KvTest named class");
    planted.Str(hklm, named + L"\\InprocServer32", L"", gone);
    // A sound class.
    const std::wstring sound = L"CLSID\\" + TestGuid(73);
    planted.Str(hklm, sound + L"\\InprocServer32", L"", files.existing);
    // ProgIds naming a class that is not registered, the dead class, and the sound one.
    planted.Str(hklm, L"KvTest.EvidenceAbsent", L"", L"x");
    planted.Str(hklm, L"KvTest.EvidenceAbsent\\CLSID", L"", TestGuid(72));
    planted.Str(hklm, L"KvTest.EvidenceDead", L"", L"x");
    planted.Str(hklm, L"KvTest.EvidenceDead\\CLSID", L"", TestGuid(71));
    planted.Str(hklm, L"KvTest.EvidenceSound", L"", L"x");
    planted.Str(hklm, L"KvTest.EvidenceSound\\CLSID", L"", TestGuid(73));

    IScanner& classes = Run(REGPROBLEM_INVALID_CLASS_KEY);
    Chain whole = Find(classes, dead, L"");
    ASSERT_GE(whole.links.size(), 2u);
    EXPECT_EQ(whole.evidence->rule, EvidenceRule::ComStructureInvalid);
    EXPECT_EQ(whole.links[0]->answer, EvidenceAnswer::WhollyInvalid) << Dump(*whole.evidence);
    EXPECT_TRUE(whole.links[0]->decisive);
    EXPECT_TRUE(whole.links[1]->subject.ends_with(TestGuid(71) + L"\\InprocServer32")) << Dump(*whole.evidence);
    EXPECT_EQ(whole.links[1]->answer, EvidenceAnswer::FileMissing);
    EXPECT_EQ(whole.links[1]->detail, gone);
    EXPECT_TRUE(NamesMissingFile(*whole.evidence, gone)) << Dump(*whole.evidence);

    Chain server = Find(classes, named, L"InprocServer32");
    ASSERT_EQ(server.links.size(), 1u) << Dump(*server.evidence);
    EXPECT_EQ(server.evidence->rule, EvidenceRule::ComItemBad);
    EXPECT_EQ(server.links[0]->answer, EvidenceAnswer::FileMissing);
    EXPECT_TRUE(NamesMissingFile(*server.evidence, gone));

    IScanner& progIds = Run(REGPROBLEM_FILE_ASSOC);
    Chain absent = Find(progIds, L"KvTest.EvidenceAbsent", L"CLSID");
    ASSERT_EQ(absent.links.size(), 2u) << (absent.evidence ? Dump(*absent.evidence) : "");
    EXPECT_EQ(absent.links[0]->answer, EvidenceAnswer::Bad);
    EXPECT_EQ(absent.links[0]->detail, TestGuid(72));
    EXPECT_EQ(absent.links[1]->subject, L"HKEY_CLASSES_ROOT\\CLSID\\" + TestGuid(72));
    EXPECT_EQ(absent.links[1]->answer, EvidenceAnswer::KeyAbsent);
    EXPECT_EQ(absent.links[1]->depth, 1);

    // ProgId -> CLSID -> InprocServer32 -> file.
    Chain deep = Find(progIds, L"KvTest.EvidenceDead", L"CLSID");
    ASSERT_GE(deep.links.size(), 4u) << (deep.evidence ? Dump(*deep.evidence) : "");
    EXPECT_EQ(deep.links[1]->subject, L"HKEY_CLASSES_ROOT\\CLSID\\" + TestGuid(71));
    EXPECT_EQ(deep.links[1]->answer, EvidenceAnswer::WhollyInvalid);
    EXPECT_EQ(deep.links[2]->answer, EvidenceAnswer::WhollyInvalid); // the class key walked
    EXPECT_TRUE(deep.links[3]->subject.ends_with(L"\\InprocServer32")) << Dump(*deep.evidence);
    EXPECT_EQ(deep.links[3]->answer, EvidenceAnswer::FileMissing);
    EXPECT_EQ(deep.links[3]->depth, 3);
    EXPECT_TRUE(NamesMissingFile(*deep.evidence, gone)) << Dump(*deep.evidence);

    // Sound registrations: no problem, so no evidence.
    EXPECT_EQ(ReportedProblemsUnder(classes, TestGuid(73)), std::vector<ReportedProblem>{});
    EXPECT_EQ(ReportedProblemsUnder(progIds, L"KvTest.EvidenceSound"), std::vector<ReportedProblem>{});

    // A scan that does not collect evidence reports the same problems, none
    // with evidence: no registration was walked again with a trace.
    IScanner& plainClasses = Run(REGPROBLEM_INVALID_CLASS_KEY, false);
    IScanner& plainProgIds = Run(REGPROBLEM_FILE_ASSOC, false);
    for (const std::wstring& guid : {TestGuid(71), TestGuid(74)}) {
        EXPECT_FALSE(ReportedProblemsUnder(plainClasses, guid).empty());
        EXPECT_EQ(ReportedProblemsUnder(plainClasses, guid), ReportedProblemsUnder(classes, guid));
    }
    EXPECT_EQ(ReportedProblemsUnder(plainProgIds, L"KvTest.Evidence"), ReportedProblemsUnder(progIds, L"KvTest.Evidence"));
    for (IScanner* plain : {&plainClasses, &plainProgIds}) {
        ProblemIteratorPtr it = plain->GetProblems();
        while (it->Next())
            EXPECT_EQ(it->Current()->Evidence(), nullptr) << ToUtf8(it->Current()->KeyPath());
    }
}
