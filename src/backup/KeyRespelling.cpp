/*
 * Changes the case of a key's name by copying its whole tree. A snapshot of the key is written to
 * a free temporary sibling and checked. The original is then deleted, the tree is written and
 * checked under the new spelling, and the temporary copy is removed. The snapshot taken at the
 * start is the only source for every copy, and each failure path tries to leave the tree either in
 * the key or in the temporary sibling.
 */
#include "backup/KeyRespelling.h"
#include "backup/KeyDeletion.h"
#include "backup/KeyTree.h"
#include "base/Text.h"
#include "base/LoggingExceptions.h"
#include <string>

namespace {

// A sibling name no key has yet.
std::wstring FreeSiblingName(const CNtRegKey& parent, std::wstring_view name)
{
    // The candidates are the new name followed by ".respelling1", ".respelling2" and so on. The
    // first one whose open reports not found is used, and any other error ends the search with an
    // exception.
    for (unsigned n = 1;; ++n) {
        std::wstring candidate = std::wstring(name) + FormatText(L".respelling%u", n);
        CNtRegKey probe;
        NTSTATUS status = probe.OpenSubKey(parent.Handle(), candidate, KEY_READ);
        if (status == STATUS_OBJECT_NAME_NOT_FOUND)
            return candidate;
        if (status != STATUS_SUCCESS)
            throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    }
}

// Makes the subkey name (in whatever spelling it exists, else as given) hold
// the tree, and checks that it does.
void CopyTreeTo(const CNtRegKey& parent, std::wstring_view name, const KeyTreeSnapshot& tree)
{
    CNtRegKey key;
    key.Create(parent.Handle(), name);
    WriteKeyTree(key, tree);
    // The check reads the key back and requires every snapshot value with the same spelling, type
    // and bytes. Content the key already held besides does not make it fail.
    if (!TreeHolds(SnapshotKeyTree(key), tree))
        throw CMessageException(L"the copy of the key does not hold what the key held");
}

void DeleteSubKey(const CNtRegKey& parent, std::wstring_view name, CLogBatch* batch)
{
    CNtRegKey key;
    NTSTATUS status = key.OpenSubKey(parent.Handle(), name, KEY_ALL_ACCESS);
    // A key that is already missing counts as deleted, so cleanup can run after a copy that
    // stopped part way.
    if (status == STATUS_OBJECT_NAME_NOT_FOUND)
        return;
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    DeleteKeyRecursive(key, name, batch);
}

} // namespace

void RespellKey(const CNtRegKey& parent, std::wstring_view currentName, std::wstring_view name, CLogBatch* batch)
{
    KeyTreeSnapshot tree;
    {
        CNtRegKey current;
        NTSTATUS status = current.OpenSubKey(parent.Handle(), currentName, KEY_READ);
        if (status != STATUS_SUCCESS)
            throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
        // The read handle goes out of scope with this block, before the key is deleted and made
        // again.
        tree = SnapshotKeyTree(current);
    }
    // Until a checked copy exists in the registry, the key is not touched: a
    // run that ends half-way (even by a crash) leaves the tree in one of them.
    const std::wstring temp = FreeSiblingName(parent, name);
    try {
        CopyTreeTo(parent, temp, tree);
    } catch (const CException&) {
        try {
            DeleteSubKey(parent, temp, batch);
        } catch (const CException&) {
            LogCaughtException(batch, L"removing the unfinished copy " + temp);
        }
        throw;
    }
    try {
        // If the delete or the new copy fails, the old spelling is rebuilt from the snapshot and
        // the temporary copy is removed. If the rebuild fails too, the temporary copy stays and
        // its name goes into the exception.
        DeleteSubKey(parent, currentName, batch);
        CopyTreeTo(parent, name, tree);
    } catch (const CException&) {
        LogCaughtException(batch, FormatText(L"renaming %ls", std::wstring(currentName).c_str()));
        try {
            CopyTreeTo(parent, currentName, tree);
        } catch (const CException&) {
            throw CMessageException(L"the key could not be made again; everything it held is kept in " + temp);
        }
        try {
            DeleteSubKey(parent, temp, batch);
        } catch (const CException&) {
            LogCaughtException(batch, L"removing the copy " + temp);
        }
        throw;
    }
    try {
        // The rename has succeeded at this point, yet a temporary copy that cannot be removed is
        // still reported as an error.
        DeleteSubKey(parent, temp, batch);
    } catch (const CException&) {
        throw CMessageException(L"the key was renamed, but its temporary copy " + temp + L" could not be removed");
    }
}
