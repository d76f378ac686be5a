#pragma once
// The common part of the four COM scanners: each walks registrations under
// the classes root and hands every one, as a single-key iterator, to the
// scan's COM validators, which decide what is broken.
#include "registry/RegKeyIterator.h"
#include "scan/BaseScanner.h"
#include "scan/ScannerTable.h"
#include "scan/RegistrationReferences.h"
#include "scanners/RegStructValidators.h"

class CBaseComScanner : public CBaseRegScanner {
public:
    CBaseComScanner(LogBatchPtr batch, REGPROBLEM_TYPE category, const CWhiteListSifter& whitelist,
                    CRegStructValidators& validators);

    // Validates the current registration and adds what the validator found.
    void PerformTest() override;
    // Where the references each registration makes are noted (none: not noted).
    void NoteReferencesIn(CRegistrationReferences* references);

protected:
    // Runs the validator's key form for one registration.
    virtual void Validate(CSingleKeyIterator& key, RegProblemList& problems) = 0;

    // The chain's last link, whose current key is the registration under
    // test; it becomes the scanner's test iterator (owned).
    void SetRegistrationIterator(CRegKeyIterator* keys);
    CRegStructValidators& Validators() const noexcept { return m_validators; }
    CLogBatch* TestingBatch() const noexcept { return m_testing.get(); }
    const LogBatchPtr& TestingBatchRef() const noexcept { return m_testing; }
    // Validates one registration (noting its references) and adds its problems.
    void ValidateRegistration(CSingleKeyIterator& key, std::wstring_view path);
    void AddComEvidence(RegProblemList& problems);
    // A batch for one link of the chain, below the scanner's.
    LogBatchPtr LinkBatch(std::wstring_view name) const { return CreateLogBatch(LogBatch(), name); }

private:
    CRegStructValidators& m_validators;
    LogBatchPtr m_testing;
    CRegKeyIterator* m_keys = nullptr;
    CRegistrationReferences* m_references = nullptr;
};

// Builds a COM scanner from the scan's context: T(batch, whitelist, validators).
// Throws CMessageException when the context has no validators.
template <class T>
std::unique_ptr<IScanner> MakeComScanner(const ScannerContext& context)
{
    if (!context.validators)
        throw CMessageException(L"COM scanner built without validators");
    auto scanner = std::make_unique<T>(context.batch, context.whitelist, *context.validators);
    scanner->NoteReferencesIn(context.references);
    return scanner;
}
