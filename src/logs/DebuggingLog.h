#pragma once
// The debugging log: an optional structured trace written by its own thread
// into a packet file. Code logs unconditionally; without an open file the
// records are dropped. Components that must stay silent get the null batch.
#include "base/SimpleThreadMessageMap.h"
#include "resources/PacketFile.h"
#include <atomic>
#include <string>
#include <string_view>

enum LOGMSG_TYPE : int32_t {
    LOGMSG_BATCH = 1,
    LOGMSG_INFO = 2,
    LOGMSG_FAILURE = 4,
    LOGMSG_ERROR = 5,
};

constexpr UINT UM_LOG_WRITE = 0x804D;
constexpr UINT UM_LOG_CLOSE = 0x804E;

class CLogBatch;
class CException;

// One record: "Batch Id", "Message Id", "Message", "Message Type".
class CLogMessage : public CPacket {
public:
    // Batch Id = parent's Message Id (0 without parent); Message Id = next id.
    CLogMessage(CLogBatch* parent, std::wstring text, LOGMSG_TYPE type);
    const wchar_t* ClassName() const override { return L"Log Message"; }
    void Exchange(CDataExchanger::Mode mode, CDataExchangeAgent& agent) override;

    int32_t BatchId() const noexcept { return m_batchId; }
    int32_t MessageId() const noexcept { return m_messageId; }
    const std::wstring& Text() const noexcept { return m_text; }
    LOGMSG_TYPE Type() const noexcept { return static_cast<LOGMSG_TYPE>(m_type); }

protected:
    // With ids given (the log's own root and null batches).
    CLogMessage(int32_t batchId, int32_t messageId, std::wstring text, LOGMSG_TYPE type)
        : m_batchId(batchId), m_messageId(messageId), m_text(std::move(text)), m_type(type) {}

    int32_t m_batchId;
    int32_t m_messageId;
    std::wstring m_text;
    int32_t m_type;
};

class CLogBatch : public CLogMessage {
public:
    CLogBatch(CLogBatch* parent, std::wstring title) : CLogMessage(parent, std::move(title), LOGMSG_BATCH) {}
    const wchar_t* ClassName() const override { return L"Log Batch"; }
    bool IsNull() const noexcept { return m_batchId == -1 || m_messageId == -1; }

    // With ids given: only for the log's own root and null batches.
    CLogBatch(int32_t batchId, int32_t messageId, std::wstring title)
        : CLogMessage(batchId, messageId, std::move(title), LOGMSG_BATCH) {}
};

// An error with a code; always of type LOGMSG_ERROR.
class C32BitErrorMsg : public CLogMessage {
public:
    C32BitErrorMsg(CLogBatch* parent, std::wstring text, uint32_t code)
        : CLogMessage(parent, std::move(text), LOGMSG_ERROR), m_code(code) {}
    const wchar_t* ClassName() const override { return L"Base 32-bit error msg"; }
    void Exchange(CDataExchanger::Mode mode, CDataExchangeAgent& agent) override;
    uint32_t ErrorCode() const noexcept { return m_code; }

protected:
    uint32_t m_code;
};

// "%s failed: %s": the operation and the system text of the NT status.
class CNtErrorLogMsg : public C32BitErrorMsg {
public:
    CNtErrorLogMsg(CLogBatch* parent, std::wstring_view operation, NTSTATUS status);
    const wchar_t* ClassName() const override { return L"NT Error Msg"; }
};

using LogBatchPtr = TRefPtr<CLogBatch>;

class CDebuggingLog : public CPacketFile, public CSimpleThreadMessageMap {
public:
    using CLogMessage = ::CLogMessage;
    using CLogBatch = ::CLogBatch;
    using C32BitErrorMsg = ::C32BitErrorMsg;
    using CNtErrorLogMsg = ::CNtErrorLogMsg;

    int32_t NextMessageId() noexcept { return m_counter++; }
    CLogBatch* Root() const noexcept { return m_root.get(); }
    CLogBatch* Null() const noexcept { return m_null.get(); }

protected:
    void OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend bool OpenDebuggingLog(const PacketProperties&, const std::wstring&);
    friend void StartDebuggingLog();
    // Root (Message Id 0, never written) and null batch (ids -1) exist from
    // the start, before any other record can take an id.
    CDebuggingLog();

    std::atomic<int32_t> m_counter{0};
    LogBatchPtr m_root;
    LogBatchPtr m_null;
};

// Opens a log file (default "Debug.log" in the current directory), replacing
// an existing one. Throws the file stream's exception when it cannot be made.
bool OpenDebuggingLog(const PacketProperties& properties, const std::wstring& fileName = {});
// A log without a file: records are accepted and dropped.
void StartDebuggingLog();
// Queues the close behind every record posted so far. With waitMs, waits at
// most that long for the writer to write them and close the file (before the
// process ends).
void CloseDebuggingLog(DWORD waitMs = 0);

LogBatchPtr GetRootBatch();
LogBatchPtr GetNullBatch();
// A new batch under parent (the root when null); the null batch under the null batch.
LogBatchPtr CreateLogBatch(CLogBatch* parent, std::wstring_view title);
// Hands a record to the writer (records with an id of -1 are skipped).
void PostLogRecord(CLogMessage* record);

// Shorthands: build a record under batch and post it.
void LogMessage(CLogBatch* batch, std::wstring_view text, LOGMSG_TYPE type);
inline void LogInfo(CLogBatch* batch, std::wstring_view text) { LogMessage(batch, text, LOGMSG_INFO); }
inline void LogFailure(CLogBatch* batch, std::wstring_view text) { LogMessage(batch, text, LOGMSG_FAILURE); }
inline void LogError(CLogBatch* batch, std::wstring_view text) { LogMessage(batch, text, LOGMSG_ERROR); }
void Log32BitError(CLogBatch* batch, std::wstring_view text, uint32_t code);
void LogNtError(CLogBatch* batch, std::wstring_view operation, NTSTATUS status);
// "exception caught in %s: %s" with the current exception's text; call from a catch block.
void LogCaughtException(CLogBatch* batch, std::wstring_view operation);
// Posts a type-5 message under batch: "context (message)" or the message alone.
void LogExceptionToBatch(CLogBatch* batch, const CException& e, const wchar_t* context = nullptr);
