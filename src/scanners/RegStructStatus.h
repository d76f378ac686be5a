#pragma once
// What the COM registration validators return, the problem list they fill,
// and the chain set that guards one validation against reference cycles.
#include "scan/NewRegProblem.h"
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The result of every validator: a small bit word. Bit 0 set means the
// registration (or reference) is acceptable.
enum ERegStructStatus : unsigned {
    RSS_VALID = 1,              // sound, or unreadable for a reason other than absence
    RSS_UNRECOGNISED = 2,       // holds names outside the vocabulary
    RSS_UNRECOGNISED_VALID = 3, // the walk or an item read failed: not judged
    RSS_INVALID = 4,            // no entry was acceptable
    RSS_NOT_FOUND = 8,          // a reference names nothing
    RSS_WHITELISTED = 16,       // always together with RSS_VALID (0x11)
};

constexpr ERegStructStatus operator|(ERegStructStatus a, ERegStructStatus b) noexcept
{
    return static_cast<ERegStructStatus>(unsigned(a) | unsigned(b));
}
constexpr bool IsAcceptable(ERegStructStatus status) noexcept
{
    return (status & RSS_VALID) != 0;
}

// Problems a validation found, in the order found; the caller hands them to
// AddProblem.
using RegProblemList = std::vector<std::unique_ptr<CNewRegProblem>>;

// The registrations on the current chain of references of one top-level
// validation, as upper-cased own names (a ProgId name, a CLSID, an
// interface id). A registration is in the set while its walk runs.
class CRegChainSet {
public:
    bool Contains(std::wstring_view upperName) const { return m_names.find(upperName) != m_names.end(); }
    // False when the name is there already.
    bool Enter(const std::wstring& upperName) { return m_names.insert(upperName).second; }
    void Leave(const std::wstring& upperName) { m_names.erase(upperName); }
    size_t Size() const noexcept { return m_names.size(); }

private:
    std::set<std::wstring, std::less<>> m_names;
};

// Keeps a name in a chain set for the lifetime of one walk (and takes it out
// again when an exception ends the walk early).
class CChainEntry {
public:
    CChainEntry(CRegChainSet& chain, std::wstring upperName)
        : m_chain(chain), m_name(std::move(upperName)), m_entered(chain.Enter(m_name))
    {
    }
    ~CChainEntry()
    {
        if (m_entered)
            m_chain.Leave(m_name);
    }
    CChainEntry(const CChainEntry&) = delete;
    CChainEntry& operator=(const CChainEntry&) = delete;

private:
    CRegChainSet& m_chain;
    std::wstring m_name;
    bool m_entered;
};
