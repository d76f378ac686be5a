#pragma once
// Several links with items of the same type, walked one after the other.
// When the multi-iterator has a parent, every child walks below the same
// parent item through a forwarding parent of its own.
#include "registry/ScanIterator.h"
#include "base/LoggingExceptions.h"
#include <memory>
#include <vector>

// Stands in for a multi-iterator's parent below each child: it presents the
// parent's current item exactly once per walk and forwards every question
// to the real parent, so that a child never advances the parent itself.
template <class T>
class ProxyParent : public IScanIterator<T> {
public:
    explicit ProxyParent(IScanIterator<T>& target)
        : IScanIterator<T>(nullptr, false, LogBatchPtr(target.GetLogBatch())), m_target(&target)
    {
    }

    int Step() override
    {
        if (!m_armed)
            return kStepDone;
        m_armed = false;
        return kStepItem;
    }
    void Restart() override { m_armed = true; }
    void RefreshFilter() override {}
    bool IsExcluded() override { return false; }
    const CWhiteListFilter* GetFilter() const override { return m_target->GetFilter(); }
    void GetPath(std::wstring& path) const override { m_target->GetPath(path); }
    const std::wstring& GetName() const override { return m_target->GetName(); }
    ResultPair GetLastResult() const override { return m_target->GetLastResult(); }
    CBaseIterator* GetParent() const override { return m_target->GetParent(); }
    const T& GetCurrent() const override { return m_target->GetCurrent(); }

private:
    IScanIterator<T>* m_target;
    bool m_armed = false;
};

template <class T>
class TMultiIterator : public IScanIterator<T> {
public:
    // The parent, when there is one, must be given here: children added
    // later walk below its items.
    TMultiIterator(IScanIterator<T>* parent, bool ownsParent, LogBatchPtr batch)
        : IScanIterator<T>(parent, ownsParent, std::move(batch))
    {
    }

    // Only before the first step; later it throws CBaseLoggingException.
    void AddIterator(std::unique_ptr<IScanIterator<T>> child)
    {
        if (m_iterating)
            throw CBaseLoggingException(L"iterators can only be added to multi-iterators prior to iteration");
        ProxyParent<T>* proxy = nullptr;
        if (this->m_parent) {
            auto owned = std::make_unique<ProxyParent<T>>(*static_cast<IScanIterator<T>*>(this->m_parent));
            proxy = owned.get();
            child->SetParent(std::move(owned));
        }
        m_children.push_back({std::move(child), proxy});
    }

    int Step() override
    {
        while (m_current < m_children.size()) {
            int result = m_children[m_current].link->Advance();
            if (result != kStepDone)
                return result;
            ++m_current;
        }
        return kStepDone;
    }

    void Restart() override
    {
        m_iterating = true;
        m_current = 0;
        for (Child& c : m_children) {
            c.link->ResetWalk();
            if (c.proxy)
                c.proxy->ResetWalk();
        }
    }

    // The children prune their own items.
    void RefreshFilter() override {}
    bool IsExcluded() override { return false; }

    const CWhiteListFilter* GetFilter() const override
    {
        const IScanIterator<T>* c = Current();
        return c ? c->GetFilter() : nullptr;
    }
    void GetPath(std::wstring& path) const override
    {
        if (const IScanIterator<T>* c = Current())
            c->GetPath(path);
        else
            this->GetParentPath(path);
    }
    const std::wstring& GetName() const override
    {
        const IScanIterator<T>* c = Current();
        return c ? c->GetName() : this->m_name;
    }
    ResultPair GetLastResult() const override
    {
        const IScanIterator<T>* c = Current();
        return c ? c->GetLastResult() : this->m_lastResult;
    }
    const T& GetCurrent() const override
    {
        static const T none{};
        const IScanIterator<T>* c = Current();
        return c ? c->GetCurrent() : none;
    }

private:
    struct Child {
        std::unique_ptr<IScanIterator<T>> link; // owns its forwarding parent
        ProxyParent<T>* proxy;
    };

    const IScanIterator<T>* Current() const
    {
        return m_current < m_children.size() ? m_children[m_current].link.get() : nullptr;
    }

    std::vector<Child> m_children;
    size_t m_current = 0;
    bool m_iterating = false;
};
