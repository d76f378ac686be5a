#pragma once
// Empty keys in the users' hives: each maximal subtree of keys that hold no
// value anywhere is reported once, at its topmost key.
#include "registry/IteratorCtrl.h"
#include "registry/RegKeyReverseIterator.h"
#include "scan/BaseScanner.h"
#include <string>
#include <vector>

class CRegScannerEmptyKeys : public CBaseRegScanner {
public:
    CRegScannerEmptyKeys(LogBatchPtr batch, const CWhiteListSifter& whitelist);
    void OnStartScan() override;
    void PerformTest() override;

    // Every hive below HKEY_USERS except ".DEFAULT" (any case).
    class NotDotDefault : public IIteratorCtrl {
    public:
        int Match(std::wstring_view name, TRefPtr<IIteratorCtrl>& child) override;
    };

    // The post-order walk that decides emptiness on the way up. Each link
    // keeps, for its current key, whether the key is known not to be empty
    // and the names of its subkeys found empty; when a key is presented its
    // verdict goes to its enclosing key or becomes problems.
    class Iterator : public CRegKeyReverseIterator {
    public:
        Iterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch);
        int Step() override;
        // The empty keys (full paths) to report now that the current key was
        // presented: none, the key itself (an empty key at the top of the
        // walk), or its empty subkeys (a key that is not empty).
        const std::vector<std::wstring>& CurrentProblems() const noexcept { return m_problems; }

    protected:
        explicit Iterator(Iterator& creator);
        int EnumNext() override;
        std::unique_ptr<CRegKeyReverseIterator> CreateChild() override;

    private:
        Iterator* Creator() const noexcept { return static_cast<Iterator*>(GetCreator()); }
        void Judge();

        bool m_notEmpty = false;
        std::vector<std::wstring> m_emptySubKeys;
        std::vector<std::wstring> m_problems; // on the top link only
    };

private:
    LogBatchPtr m_testing;
    Iterator* m_keys = nullptr;
};

// The evidence of an empty key, read again now: what the key holds and how
// many keys its subtree has, none of them holding a value. At most limit
// keys are counted (the evidence says when the count was cut).
ProblemEvidencePtr EmptyKeyEvidence(const std::wstring& path, unsigned limit = 10000);
