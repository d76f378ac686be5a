#pragma once
// The three resolvers: remove a key, a value or a file through the backup set
// of the scan being repaired.
#include "logs/DebuggingLog.h"
#include "scan/Resolver.h"
#include <string>

class BackupSet;

// How a resolver reaches the backup set of the scan it repairs. The scan
// object installs the accessor (its field Backup); tests install their own.
using ScanBackupAccessor = BackupSet& (*)(CNewRegScan& scan);
// Returns the previous accessor.
ScanBackupAccessor SetScanBackupAccessor(ScanBackupAccessor accessor);
// Throws CMessageException when no accessor is installed.
BackupSet& ScanBackup(CNewRegScan& scan);

// Deletes the problem's key (or the override path) with all its subkeys.
class CDeleteKeyResolver : public IResolver {
public:
    explicit CDeleteKeyResolver(LogBatchPtr batch, std::wstring overridePath = {})
        : m_batch(std::move(batch)), m_overridePath(std::move(overridePath)) {}
    ResultPair Resolve(CNewRegScan& scan) override { return ResolveIn(ScanBackup(scan)); }
    bool Verify(CNewRegScan& scan) override;
    std::wstring Describe() const override;
    ResultPair ResolveIn(BackupSet& backup);

private:
    const std::wstring& Path() const;
    LogBatchPtr m_batch;
    std::wstring m_overridePath;
};

// Deletes the problem's value.
class CDeleteValueResolver : public IResolver {
public:
    explicit CDeleteValueResolver(LogBatchPtr batch) : m_batch(std::move(batch)) {}
    ResultPair Resolve(CNewRegScan& scan) override { return ResolveIn(ScanBackup(scan)); }
    bool Verify(CNewRegScan& scan) override;
    std::wstring Describe() const override;
    ResultPair ResolveIn(BackupSet& backup);

private:
    LogBatchPtr m_batch;
};

// Moves the file named by the problem's key path into the backup.
class CDeleteFileResolver : public IResolver {
public:
    ResultPair Resolve(CNewRegScan& scan) override { return ResolveIn(ScanBackup(scan)); }
    bool Verify(CNewRegScan& scan) override;
    std::wstring Describe() const override;
    ResultPair ResolveIn(BackupSet& backup);
};
