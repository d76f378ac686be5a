#pragma once
// The registry export file writer: key headers, key deletions, values in raw
// hexadecimal form and value deletions, UTF-16LE, in the format the system's
// registry editor imports ("Windows Registry Editor Version 5.00").
// Text written through a transaction reaches the file only on Commit, so a
// half-exported key never reaches a backup.
#include "base/UnknownFoundation.h"
#include "base/Unique.h"
#include "registry/NtRegKey.h"
#include <string>
#include <string_view>

// {6DAACBD5-F4E6-43C7-9AE9-C5E7D68CC44C}
extern const IID IID_IRegFile;
// {DB57BCDF-E708-45BE-B8A7-01E7DFE0FC8B}
extern const IID IID_IRegFileTrans;

class IRegFileTrans;

// Every operation throws: CErrorCodeException for write (Win32) and registry
// read (NT status) failures, CBaseLoggingException for value operations
// without a current key. A failed operation writes nothing.
class IRegFile : public IUnknown {
public:
    virtual ~IRegFile() = default;
    // Writes a key header unless path (trailing backslashes removed) is the
    // current key, compared without regard to case.
    virtual void SetKey(std::wstring_view path) = 0;
    // Writes a key deletion; afterwards there is no current key.
    virtual void DeleteKey(std::wstring_view path) = 0;
    // Reads the value's type and raw data from key and writes it.
    virtual void ExportValue(const CNtRegKey& key, std::wstring_view name) = 0;
    virtual void AddValue(std::wstring_view name, ULONG type, const BYTE* data, ULONG size) = 0;
    virtual void DeleteValue(std::wstring_view name) = 0;
    // A transaction over this writer; the object also answers IRegFile.
    virtual TRefPtr<IRegFileTrans> BeginTransaction() = 0;
};

class IRegFileTrans : public IUnknown {
public:
    virtual ~IRegFileTrans() = default;
    // Hands the buffered text to the parent writer. Releasing a transaction
    // that was not committed discards its text.
    virtual void Commit() = 0;
};

// The IRegFile face of a transaction.
TRefPtr<IRegFile> TransactionFile(IRegFileTrans* transaction);

class CRegFile {
public:
    class TransactionImp;

    // IRegFile over one abstract sink; keeps the current key.
    class BaseState : public IRegFile {
    public:
        void SetKey(std::wstring_view path) override;
        void DeleteKey(std::wstring_view path) override;
        void ExportValue(const CNtRegKey& key, std::wstring_view name) override;
        void AddValue(std::wstring_view name, ULONG type, const BYTE* data, ULONG size) override;
        void DeleteValue(std::wstring_view name) override;
        TRefPtr<IRegFileTrans> BeginTransaction() override;

        // Appends text to the sink; throws when it cannot.
        virtual void WriteText(std::wstring_view text) = 0;

        const std::wstring& CurrentKey() const noexcept { return m_currentKey; }

    protected:
        std::wstring m_currentKey;
        friend class CRegFile::TransactionImp;
    };

    // Writes straight to the file it owns.
    class RegFileImp : public BaseState {
    public:
        explicit RegFileImp(UniqueHandle file) : m_file(std::move(file)) {}
        void WriteText(std::wstring_view text) override;

    private:
        UniqueHandle m_file;
    };

    // Buffers text until Commit; holds a reference to its parent writer.
    class TransactionImp : public BaseState, public IRegFileTrans {
    public:
        explicit TransactionImp(BaseState* parent) : m_parent(parent) {}
        void WriteText(std::wstring_view text) override;
        void Commit() override;

    private:
        TRefPtr<BaseState> m_parent;
        std::wstring m_buffer;
    };
};

// A writer on a new file (replacing an existing one, no sharing) with the
// byte-order mark and the first line already written. When the file cannot
// be made: CErrorCodeException (Win32) with raise set, else nothing.
TRefPtr<IRegFile> CreateRegFile(const std::wstring& fileName, bool raise);

// The exact text of records, shared by the writer and by tests.
namespace RegFileText {
inline constexpr std::wstring_view kHeaderLine = L"Windows Registry Editor Version 5.00";
// The value name as it appears between the quotes: backslash and quote escaped.
std::wstring EscapeName(std::wstring_view name);
// Name part and data lines of a value record, CR LF included.
std::wstring ValueRecord(std::wstring_view name, ULONG type, const BYTE* data, ULONG size);
} // namespace RegFileText
