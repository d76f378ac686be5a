#pragma once
// The three resolvers: remove a key, a value or a file through the backup set
// the repair gives them.
#include "logs/DebuggingLog.h"
#include "scan/Resolver.h"
#include <string>

// Deletes the problem's key (or the override path) with all its subkeys.
class CDeleteKeyResolver : public IResolver {
public:
    explicit CDeleteKeyResolver(LogBatchPtr batch, std::wstring overridePath = {})
        : m_batch(std::move(batch)), m_overridePath(std::move(overridePath)) {}
    ResultPair Resolve(BackupSet& backup) override;
    bool Verify() override;
    std::wstring Describe() const override;
    // The key it deletes.
    const std::wstring& Path() const;

private:
    LogBatchPtr m_batch;
    std::wstring m_overridePath;
};

// Deletes the problem's value.
class CDeleteValueResolver : public IResolver {
public:
    explicit CDeleteValueResolver(LogBatchPtr batch) : m_batch(std::move(batch)) {}
    ResultPair Resolve(BackupSet& backup) override;
    bool Verify() override;
    std::wstring Describe() const override;

private:
    LogBatchPtr m_batch;
};

// Moves the file named by the problem's key path into the backup.
class CDeleteFileResolver : public IResolver {
public:
    ResultPair Resolve(BackupSet& backup) override;
    bool Verify() override;
    std::wstring Describe() const override;
};
