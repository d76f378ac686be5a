#pragma once
// A one-level controller for value names. Pattern syntax: "G", "G!",
// "R" + expression, "R!" + expression, "|" + names (as CSimplePatternItCtrl,
// without prefixes or stars).
#include "registry/ItSubCtrl.h"
#include <memory>

class CSimplePatternFlatItCtrl : public IFlatIteratorCtrl {
public:
    class BaseCtrl {
    public:
        virtual ~BaseCtrl() = default;
        virtual bool Matches(std::wstring_view name) const = 0;
        virtual TRefPtr<ISubsetIterator> GetSubset() const { return nullptr; }
    };

    class StaticListCtrl : public BaseCtrl {
    public:
        explicit StaticListCtrl(std::vector<std::wstring> names) : m_test(std::move(names)) {}
        bool Matches(std::wstring_view name) const override { return m_test.Matches(name); }
        TRefPtr<ISubsetIterator> GetSubset() const override { return m_test.CreateSubset(); }

    private:
        CItSubCtrlStaticList m_test;
    };

    class GuidCtrl : public BaseCtrl {
    public:
        explicit GuidCtrl(bool negate) : m_test(negate) {}
        bool Matches(std::wstring_view name) const override { return m_test.Matches(name); }

    private:
        CItSubCtrlGuid m_test;
    };

    class RegexCtrl : public BaseCtrl {
    public:
        RegexCtrl(std::wstring_view expression, bool negate) : m_test(expression, negate) {}
        bool Matches(std::wstring_view name) const override { return m_test.Matches(name); }

    private:
        CItSubCtrlRegex m_test;
    };

    // Throws as ParseFlatPattern.
    explicit CSimplePatternFlatItCtrl(std::wstring_view pattern);

    TRefPtr<ISubsetIterator> GetSubset() override { return m_level->GetSubset(); }
    bool Match(std::wstring_view name) override { return m_level->Matches(name); }

private:
    std::unique_ptr<BaseCtrl> m_level;
};

// Throws CBaseLoggingException "unexpected control pattern" for an unknown
// form, and the engine's error for an expression it rejects.
std::unique_ptr<CSimplePatternFlatItCtrl::BaseCtrl> ParseFlatPattern(std::wstring_view pattern);
