#pragma once
// One GET over WinHTTP, synchronous, its body handed to a sink piece by
// piece. Redirects are never followed and no certificate error is ignored.
//
// WinHTTP's own time-outs do not bound everything (a server that never
// answers outlives WinHttpSetTimeouts; a body cut short of its length reads
// as a clean end), so the transfer sets the per-request receive time-outs,
// checks a deadline and the cancel request between reads, and counts the
// bytes itself.
#include "suite/ServiceUrl.h"
#include "SanquorLight.h"
#include <cstdint>
#include <functional>
#include <string>

struct TransferLimits {
    uint64_t maxBytes = 0;         // more than this fails with overLimitCode
    DWORD overLimitCode = SQ_E_SIZE_MISMATCH;
    DWORD stallTimeoutMs = 30000;  // the longest wait for headers or for any data
    ULONGLONG deadlineTick = 0;    // GetTickCount64 value the whole transfer must end by
};

// The slowest transfer allowed: its time is the stall time-out twice plus
// the expected size at this rate, so that a trickling server fails.
inline constexpr uint64_t kMinimumBytesPerSecond = 32 * 1024;
ULONGLONG TransferDeadline(DWORD stallTimeoutMs, uint64_t expectedBytes);

class IBodySink {
public:
    virtual ~IBodySink() = default;
    virtual void Write(const void* data, DWORD size) = 0;
};

// Called after every piece with the bytes so far and the expected total;
// true cancels.
using TransferProgress = std::function<bool(uint64_t received, uint64_t total)>;

// Fetches url's path into sink. Returns SQ_OK or the failure's code; the
// number of bytes received is in received.
DWORD HttpGet(const CServiceUrl& url, const std::wstring& path, const TransferLimits& limits, IBodySink& sink,
              const TransferProgress& progress, uint64_t expectedTotal, uint64_t& received);

// A WinHTTP (or socket) error as the library's result code.
DWORD TransferErrorCode(DWORD error);
