#pragma once
// The common part of every iterator link. Links form chains: stepping a link
// takes the next item below its parent's current item and, when there is
// none, advances the parent and starts again below the parent's new item.
#include "base/ResultPair.h"
#include "registry/WhiteListFilter.h"
#include "logs/DebuggingLog.h"
#include <memory>
#include <string>

// System text of a native status, for log messages.
std::wstring StatusText(NTSTATUS status);

// What Step and Advance return.
enum StepResult : int {
    kStepItem = 0,  // an item is current
    kStepDone = 1,  // exhausted
    kStepAgain = 2, // nothing this time (an item was skipped after an error); step again
};

class CBaseIterator {
public:
    CBaseIterator(const CBaseIterator&) = delete;
    CBaseIterator& operator=(const CBaseIterator&) = delete;
    // Deletes the parent when owned, and the filter; releases the batch.
    virtual ~CBaseIterator();

    // Moves this link to its next item below the parent's current item.
    virtual int Step() = 0;
    // Starts again below the parent's (new) current item.
    virtual void Restart() = 0;
    // Filter := a copy of the parent's filter (a link without parent rewinds its own).
    virtual void RefreshFilter();
    // Whether the whitelist excludes the current item (IsNameExcluded).
    virtual bool IsExcluded();
    // The filter state at the presented item, for links chained below.
    virtual const CWhiteListFilter* GetFilter() const;
    // Full path of the current item; key and folder paths end with a backslash.
    virtual void GetPath(std::wstring& path) const;
    virtual const std::wstring& GetName() const;
    virtual ResultPair GetLastResult() const;
    virtual CBaseIterator* GetParent() const;

    // The chained step of this link and its parents.
    int Advance();

    // GetPath as a value.
    std::wstring CurrentPath() const
    {
        std::wstring path;
        GetPath(path);
        return path;
    }
    CLogBatch* GetLogBatch() const noexcept { return m_logBatch.get(); }

    // For multi-iterators: the next Advance starts afresh below the parent.
    void ResetWalk() noexcept;
    // For multi-iterators: gives the link another parent, which it owns (the
    // old one is deleted when it was owned).
    void SetParent(std::unique_ptr<CBaseIterator> parent);

protected:
    CBaseIterator(CBaseIterator* parent, bool ownsParent, LogBatchPtr batch);

    // For links that walk several levels: the deeper link that presents the
    // current item, if any. The filter, path, name and last result are those
    // of the deepest presenting link, so a chain shows one current item.
    virtual const CBaseIterator* PresentingChild() const { return nullptr; }
    // For a link made by such a link one level up: that link, whose own item
    // (not the item it presents, which may be this link's) is the parent's
    // path and filter state.
    virtual const CBaseIterator* Creator() const { return nullptr; }
    const CBaseIterator* Deepest() const;
    // Deepest for a link whose children are of its own class.
    template <class Link>
    const Link* DeepestOf() const
    {
        return static_cast<const Link*>(Deepest());
    }
    // This link's own current item, whatever its descendants present.
    void OwnPath(std::wstring& path) const;
    virtual void GetParentPath(std::wstring& path) const;
    // The whitelist test of this link's own Name; used by the links whose
    // Step prunes before opening.
    bool IsNameExcluded();
    void SetLastResult(DWORD code, ERRKIND kind) noexcept { m_lastResult = {code, kind}; }
    // Writes a failure message under this link's batch.
    void LogFailureText(const std::wstring& text) const;

    int m_parentState = kStepItem;
    bool m_started = false;
    CBaseIterator* m_parent = nullptr;
    std::unique_ptr<CBaseIterator> m_ownedParent; // m_parent when this link owns it
    std::wstring m_name;
    LogBatchPtr m_logBatch;
    ResultPair m_lastResult;
    std::unique_ptr<CWhiteListFilter> m_filter;
};

// Builds an iterator chain one link at a time: the new link owns the chain
// above it. ChainLink<CRegKeyIterator>(std::move(keys), batch, controller)
// makes CRegKeyIterator(keys, true, batch, controller).
template <class Link, class Parent, class... Args>
std::unique_ptr<Link> ChainLink(std::unique_ptr<Parent> parent, Args&&... args)
{
    return std::make_unique<Link>(parent.release(), true, std::forward<Args>(args)...);
}
