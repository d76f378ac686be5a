/*
 * Keeps one process-wide debugging log behind an atomic pointer. Any record, batch or request for
 * the root or null batch starts a file-less log when none exists; OpenDebuggingLog swaps in a log
 * that writes a packet file, and CloseDebuggingLog detaches the current one. Records are
 * reference-counted packets: PostLogRecord adds a reference and posts the pointer to the log's
 * thread, whose UM_LOG_WRITE handler adopts it and writes only in writing mode. UM_LOG_CLOSE is
 * queued behind earlier posts, so those records are handled before the file closes.
 */
#include "logs/DebuggingLog.h"
#include "base/LoggingExceptions.h"
#include "resources/FileStream.h"
#include <atomic>

namespace {

std::atomic<CDebuggingLog*> g_debugLog{nullptr};

CDebuggingLog* EnsureDebuggingLog()
{
    if (CDebuggingLog* log = g_debugLog.load())
        return log;
    // StartDebuggingLog can lose a race to another thread; reloading returns whichever log won.
    StartDebuggingLog();
    return g_debugLog.load();
}

} // namespace

// ---- records ----

CLogMessage::CLogMessage(CLogBatch* parent, std::wstring text, LOGMSG_TYPE type)
    : m_batchId(parent ? parent->MessageId() : 0), m_messageId(EnsureDebuggingLog()->NextMessageId()),
      m_text(std::move(text)), m_type(type)
{
    // A record under the null batch stays out of the log.
    if (parent && parent->BatchId() == -1)
        m_batchId = -1;
}

void CLogMessage::Exchange(CDataExchanger::Mode mode, CDataExchangeAgent& agent)
{
    // The order and names of these calls fix the record layout; reading and writing share it.
    ExchangeFixed(agent, mode, PFT_UINT32, L"Batch Id", &m_batchId, sizeof m_batchId);
    ExchangeFixed(agent, mode, PFT_UINT32, L"Message Id", &m_messageId, sizeof m_messageId);
    ExchangeString(agent, mode, L"Message", m_text);
    ExchangeFixed(agent, mode, PFT_UINT32, L"Message Type", &m_type, sizeof m_type);
}

void C32BitErrorMsg::Exchange(CDataExchanger::Mode mode, CDataExchangeAgent& agent)
{
    // Base fields come first, so an error record is a message record plus "Error Code".
    CLogMessage::Exchange(mode, agent);
    ExchangeFixed(agent, mode, PFT_INT32, L"Error Code", &m_code, sizeof m_code);
}

// The status is kept as the unsigned code and also turned into system text, as "<operation>
// failed: <text>".
CNtErrorLogMsg::CNtErrorLogMsg(CLogBatch* parent, std::wstring_view operation, NTSTATUS status)
    : C32BitErrorMsg(parent,
                     std::wstring(operation) + L" failed: " +
                         SystemErrorText(static_cast<DWORD>(status), ERRKIND_NTSTATUS),
                     static_cast<uint32_t>(status))
{
}

// ---- the log object ----

CDebuggingLog::CDebuggingLog()
    : m_root(new CUnknownFoundation<CLogBatch>(0, m_counter++, L"Log Root")),
      m_null(new CUnknownFoundation<CLogBatch>(-1, -1, L""))
{
}

void CDebuggingLog::OnThreadMessage(UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case UM_LOG_WRITE: {
        // Adopt takes over the reference PostLogRecord added, so the record is released once
        // handled, written or not.
        auto record = TRefPtr<CLogMessage>::Adopt(reinterpret_cast<CLogMessage*>(lParam));
        if (Mode() == Writing)
            WritePacket(*record);
        break;
    }
    case UM_LOG_CLOSE:
        // PostQuitMessage then ends the writer thread's message loop.
        CPacketFile::Close();
        ::PostQuitMessage(0);
        break;
    default:
        break;
    }
}

void StartDebuggingLog()
{
    auto* log = new CDebuggingLog();
    CDebuggingLog* expected = nullptr;
    // Installs ours only when the slot is still empty.
    if (!g_debugLog.compare_exchange_strong(expected, log)) {
        delete log; // another thread was first; ours never started
        return;
    }
    log->Start();
}

bool OpenDebuggingLog(const PacketProperties& properties, const std::wstring& fileName)
{
    // Another thread can still start a file-less log after this; the exchange below replaces it.
    CloseDebuggingLog();
    PacketProperties header;
    // The caller's ContentType and ContentVersion are dropped so the log's own values appear once.
    for (const auto& property : properties)
        if (property.first != L"ContentType" && property.first != L"ContentVersion")
            header.push_back(property);
    header.emplace_back(L"ContentType", L"Debugging Log");
    header.emplace_back(L"ContentVersion", L"1.0");

    std::unique_ptr<CDebuggingLog> log(new CDebuggingLog());
    // If the open throws, the unique_ptr deletes the log, which was never started.
    TRefPtr<IStream> stream =
        CFileStream::Open(fileName.empty() ? std::wstring(L"Debug.log") : fileName, CFileStream::CreateWrite);
    log->OpenWrite(stream.get(), header);
    // Ownership leaves the unique_ptr before Start, because a running writer deletes itself when
    // it ends.
    CDebuggingLog* raw = log.release();
    raw->Start();
    // A file-less log that another thread started meanwhile is replaced.
    if (CDebuggingLog* previous = g_debugLog.exchange(raw)) {
        try {
            // A failed post means that writer is gone already, so the error is ignored.
            previous->Post(UM_LOG_CLOSE, 0, 0);
        } catch (const CException&) {
        }
    }
    return true;
}

void CloseDebuggingLog(DWORD waitMs)
{
    // Detached first: records logged from now on start a new file-less log instead of reaching
    // this one.
    CDebuggingLog* log = g_debugLog.exchange(nullptr);
    if (!log)
        return;
    // The writer deletes itself when it ends: wait on a handle of our own.
    UniqueHandle thread;
    // The duplicated handle stays valid after the writer deletes itself; when duplication fails or
    // is skipped, nothing is waited on.
    if (waitMs != 0 && log->GetState() == CBaseThread::StateRunning)
        ::DuplicateHandle(::GetCurrentProcess(), log->ThreadHandle(), ::GetCurrentProcess(), thread.put(),
                          SYNCHRONIZE, FALSE, 0);
    try {
        log->Post(UM_LOG_CLOSE, 0, 0);
    } catch (const CException&) {
        // The writer is gone already; nothing left to flush.
        return;
    }
    if (thread)
        ::WaitForSingleObject(thread.get(), waitMs);
}

LogBatchPtr GetRootBatch()
{
    return LogBatchPtr(EnsureDebuggingLog()->Root());
}

LogBatchPtr GetNullBatch()
{
    return LogBatchPtr(EnsureDebuggingLog()->Null());
}

LogBatchPtr CreateLogBatch(CLogBatch* parent, std::wstring_view title)
{
    // A null parent gives back the same null batch, so nothing under it is ever written.
    if (parent && parent->IsNull())
        return LogBatchPtr(parent);
    LogBatchPtr root;
    if (!parent) {
        // The local pointer keeps the root alive while the new batch is built under it.
        root = GetRootBatch();
        parent = root.get();
    }
    auto batch = MakeRef<CLogBatch>(parent, std::wstring(title));
    // The batch is itself a record, so readers can tie children to it by its Message Id.
    PostLogRecord(batch.get());
    return batch;
}

void PostLogRecord(CLogMessage* record)
{
    // Records under the null batch carry batch id -1 from their constructor and are dropped here.
    if (!record || record->BatchId() == -1 || record->MessageId() == -1)
        return;
    CDebuggingLog* log = EnsureDebuggingLog();
    // If posting throws, this reference is released before rethrowing.
    record->AddRef(); // the writer's reference
    try {
        log->Post(UM_LOG_WRITE, 0, reinterpret_cast<LPARAM>(record));
    } catch (...) {
        record->Release();
        throw;
    }
}

void LogMessage(CLogBatch* batch, std::wstring_view text, LOGMSG_TYPE type)
{
    // Returns before building a record that PostLogRecord would drop anyway.
    if (batch && batch->IsNull())
        return;
    auto message = MakeRef<CLogMessage>(batch, std::wstring(text), type);
    PostLogRecord(message.get());
}

void Log32BitError(CLogBatch* batch, std::wstring_view text, uint32_t code)
{
    if (batch && batch->IsNull())
        return;
    auto message = MakeRef<C32BitErrorMsg>(batch, std::wstring(text), code);
    PostLogRecord(message.get());
}

void LogNtError(CLogBatch* batch, std::wstring_view operation, NTSTATUS status)
{
    if (batch && batch->IsNull())
        return;
    auto message = MakeRef<CNtErrorLogMsg>(batch, operation, status);
    PostLogRecord(message.get());
}

void LogCaughtException(CLogBatch* batch, std::wstring_view operation)
{
    std::wstring text = L"exception caught in " + std::wstring(operation) + L": " + CurrentExceptionText();
    // LogError also skips the null batch.
    LogError(batch, text);
}

void LogExceptionToBatch(CLogBatch* batch, const CException& e, const wchar_t* context)
{
    // Unlike LogMessage, where a null batch means the root, a null batch here logs nothing.
    if (!batch)
        return;
    std::wstring text = ExceptionText(e);
    if (context)
        text = std::wstring(context) + L" (" + text + L")";
    LogMessage(batch, text, LOGMSG_ERROR);
}
