#pragma once
// A controller made of pattern levels, one per level of the walk (outermost
// first). Pattern syntax of AddLevel:
//   optional "<" (present this level's matches even when it is not the
//   last) or ">" (the default), then one of
//   "*"  any name           "*+" any name at any depth
//   "G"  a braced GUID      "G!" anything else
//   "R"  + expression: the expression finds a match;  "R!" + expression: it does not
//   "|"  + names separated by "|" ("°" is the empty name)
#include "registry/ItSubCtrl.h"
#include <vector>

class CSimplePatternItCtrl : public IIteratorCtrl {
public:
    // One level of the list. Each level refers to the next (never to the
    // list), so the list and its levels form no reference cycle.
    class BaseCtrl : public IIteratorCtrl {
    public:
        // Flags without a name test: the last level presents and never
        // descends; earlier levels descend, and present with "<".
        int GetResult(TRefPtr<IIteratorCtrl>& child) override;
        int Match(std::wstring_view name, TRefPtr<IIteratorCtrl>& child) override;

        size_t Position() const noexcept { return m_position; }
        bool Present() const noexcept { return m_present; }
        bool IsLast() const noexcept { return !m_next; }

    protected:
        BaseCtrl(size_t position, bool present) : m_position(position), m_present(present) {}
        virtual bool NameMatches(std::wstring_view name) const = 0;

    private:
        friend class CSimplePatternItCtrl;
        size_t m_position;
        bool m_present;
        TRefPtr<BaseCtrl> m_next;
    };

    class StarCtrl : public BaseCtrl {
    public:
        StarCtrl(size_t position, bool present, bool recursive)
            : BaseCtrl(position, present), m_recursive(recursive)
        {
        }
        int GetResult(TRefPtr<IIteratorCtrl>& child) override;
        int Match(std::wstring_view name, TRefPtr<IIteratorCtrl>& child) override;

    protected:
        bool NameMatches(std::wstring_view) const override { return true; }

    private:
        bool m_recursive;
    };

    class StaticListCtrl : public BaseCtrl {
    public:
        StaticListCtrl(size_t position, bool present, std::vector<std::wstring> names)
            : BaseCtrl(position, present), m_test(std::move(names))
        {
        }
        TRefPtr<ISubsetIterator> GetSubset() override { return m_test.CreateSubset(); }

    protected:
        bool NameMatches(std::wstring_view name) const override { return m_test.Matches(name); }

    private:
        CItSubCtrlStaticList m_test;
    };

    class GuidCtrl : public BaseCtrl {
    public:
        GuidCtrl(size_t position, bool present, bool negate) : BaseCtrl(position, present), m_test(negate) {}

    protected:
        bool NameMatches(std::wstring_view name) const override { return m_test.Matches(name); }

    private:
        CItSubCtrlGuid m_test;
    };

    class RegexCtrl : public BaseCtrl {
    public:
        RegexCtrl(size_t position, bool present, std::wstring_view expression, bool negate)
            : BaseCtrl(position, present), m_test(expression, negate)
        {
        }

    protected:
        bool NameMatches(std::wstring_view name) const override { return m_test.Matches(name); }

    private:
        CItSubCtrlRegex m_test;
    };

    // Parses one level and appends it. Throws CBaseLoggingException
    // "unexpected control pattern" for an unknown form, and the engine's
    // error for an expression it rejects.
    void AddLevel(std::wstring_view pattern);

    // The first level answers for the controller.
    TRefPtr<ISubsetIterator> GetSubset() override;
    int GetResult(TRefPtr<IIteratorCtrl>& child) override;
    int Match(std::wstring_view name, TRefPtr<IIteratorCtrl>& child) override;

private:
    std::vector<TRefPtr<BaseCtrl>> m_levels;
};
