/*
 * A composite IScanner that owns its child scanners and runs them in the order they were added.
 */
#pragma once
// A scanner made of child scanners run one after another.
#include "logs/DebuggingLog.h"
#include "scan/Scanner.h"
#include <memory>
#include <vector>

class CMultiScanner : public IScanner {
public:
    // The batch receives the exceptions caught while children are ended and started.
    explicit CMultiScanner(LogBatchPtr batch);

    // The first child added gives the composite its names.
    void Add(std::unique_ptr<IScanner> child);

    void OnStartScan() override;
    void OnEndScan(bool cancelled) override;
    bool NextTest() override;
    void PerformTest() override;
    // Both names are empty when no child has been added.
    std::wstring GetName() const override { return m_name; }
    std::wstring GetDefaultName() const override { return m_defaultName; }
    std::wstring GetCurrentLocation() const override;
    int GetProblemCount() const override;
    int GetFixedCount() const override;
    ProblemIteratorPtr GetProblems() override;
    void AddFixed() override;
    void CollectEvidence(bool on) override;

    const std::vector<std::unique_ptr<IScanner>>& Children() const noexcept { return m_children; }

private:
    class CProblemIterator;
    IScanner* Current() const;
    void LogException(const wchar_t* operation);

    LogBatchPtr m_batch;
    std::vector<std::unique_ptr<IScanner>> m_children;
    size_t m_current = 0; // == size: no current child
    std::wstring m_name;
    std::wstring m_defaultName;
};
