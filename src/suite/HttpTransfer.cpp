/*
 * Performs one GET over WinHTTP with redirects turned off and streams the body into a sink. Timing
 * rests on two limits from TransferLimits: a stall time-out for each wait, and an absolute
 * deadline tick built by TransferDeadline. RemainingMs yields the smaller of the two, and HttpGet
 * reapplies it before each wait. WinHTTP errors become SQ_ codes through TransferErrorCode, and
 * the three handles in Connection close when it leaves scope.
 */
#include "suite/HttpTransfer.h"
#include "suite/SuiteHandles.h"
#include <vector>

namespace {

constexpr DWORD kSocketTimeout = 10060; // WSAETIMEDOUT, what a receive time-out gives under Wine

DWORD RemainingMs(const TransferLimits& limits)
{
    const ULONGLONG now = ::GetTickCount64();
    // Returns 0 once the deadline has passed, which HttpGet treats as a time-out. For example,
    // with a 2000 ms stall and 5000 ms left it yields 2000; with 700 ms left it yields 700.
    if (now >= limits.deadlineTick)
        return 0;
    const ULONGLONG left = limits.deadlineTick - now;
    return static_cast<DWORD>(std::min<ULONGLONG>(left, limits.stallTimeoutMs));
}

bool SetTimeoutOption(HINTERNET request, DWORD option, DWORD ms)
{
    return ::WinHttpSetOption(request, option, &ms, sizeof ms) != FALSE;
}

// The status code of the response, 0 when it cannot be read.
DWORD StatusCode(HINTERNET request)
{
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return 0;
    return status;
}

// The Content-Length header, or -1 when there is none.
int64_t ContentLength(HINTERNET request)
{
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    // size is given in bytes. A header value too long for the 32-character buffer makes the query
    // fail, which gives -1.
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                               WINHTTP_NO_HEADER_INDEX))
        return -1;
    int64_t value = 0;
    for (const wchar_t* p = text; *p; ++p) {
        // Stopping above 2^50 keeps value*10+9 below 2^54, so the multiplication cannot overflow
        // an int64_t.
        if (*p < L'0' || *p > L'9' || value > (int64_t{1} << 50))
            return -1;
        value = value * 10 + (*p - L'0');
    }
    return value;
}

struct Connection {
    UniqueWinHttp session, connect, request;
};

DWORD OpenRequest(const CServiceUrl& url, const std::wstring& path, DWORD stallMs, Connection& c)
{
    // Loopback is never sent through a proxy.
    c.session.reset(::WinHttpOpen(L"SanquorLight/1.0",
                                  url.loopback ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!c.session)
        return TransferErrorCode(::GetLastError());
    const int ms = static_cast<int>(stallMs);
    ::WinHttpSetTimeouts(c.session.get(), ms, ms, ms, ms);
    c.connect.reset(::WinHttpConnect(c.session.get(), url.host.c_str(), url.port, 0));
    if (!c.connect)
        return TransferErrorCode(::GetLastError());
    c.request.reset(::WinHttpOpenRequest(c.connect.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES, url.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!c.request)
        return TransferErrorCode(::GetLastError());
    // Disabling both the redirect feature and the redirect policy makes a 3xx response arrive as
    // is, and HttpGet then reports it as SQ_E_REDIRECT.
    DWORD disable = WINHTTP_DISABLE_REDIRECTS;
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (!::WinHttpSetOption(c.request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable) ||
        !::WinHttpSetOption(c.request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy))
        return SQ_E_NETWORK;
    return SQ_OK;
}

} // namespace

ULONGLONG TransferDeadline(DWORD stallTimeoutMs, uint64_t expectedBytes)
{
    // For example, a 10000 ms stall and zero expected bytes give a deadline 20000 ms from now.
    // Each further byte adds 1000/kMinimumBytesPerSecond ms.
    return ::GetTickCount64() + 2ull * stallTimeoutMs + expectedBytes * 1000 / kMinimumBytesPerSecond;
}

DWORD TransferErrorCode(DWORD error)
{
    switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return SQ_E_CONNECT;
    case ERROR_WINHTTP_TIMEOUT:
    case kSocketTimeout:
        return SQ_E_TIMEOUT;
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
        return SQ_E_TLS;
    case ERROR_WINHTTP_REDIRECT_FAILED:
        return SQ_E_REDIRECT;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return SQ_E_INTERNAL;
    // Any error not listed above counts as a network failure.
    default:
        return SQ_E_NETWORK;
    }
}

DWORD HttpGet(const CServiceUrl& url, const std::wstring& path, const TransferLimits& limits, IBodySink& sink,
              const TransferProgress& progress, uint64_t expectedTotal, uint64_t& received)
{
    // received is cleared first, so an early return reports only this attempt's bytes.
    received = 0;
    Connection c;
    if (DWORD code = OpenRequest(url, path, limits.stallTimeoutMs, c))
        return code;
    HINTERNET request = c.request.get();
    // These are set before sending, so the wait for the response headers also respects the
    // deadline.
    if (!SetTimeoutOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, RemainingMs(limits)) ||
        !SetTimeoutOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, RemainingMs(limits)))
        return SQ_E_NETWORK;
    if (!::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !::WinHttpReceiveResponse(request, nullptr))
        return TransferErrorCode(::GetLastError());
    const DWORD status = StatusCode(request);
    // Redirects get their own code. Every status other than 200 is rejected, including 204 and
    // 206.
    if (status >= 300 && status < 400)
        return SQ_E_REDIRECT;
    if (status != 200)
        return SQ_E_HTTP_STATUS;
    const int64_t length = ContentLength(request);
    // An announced length above the cap is rejected before any body is read. Without the header,
    // the cap is enforced inside the loop instead.
    if (length >= 0 && static_cast<uint64_t>(length) > limits.maxBytes)
        return limits.overLimitCode;

    std::vector<unsigned char> buffer(256 * 1024);
    for (;;) {
        const DWORD remaining = RemainingMs(limits);
        if (remaining == 0)
            return SQ_E_TIMEOUT;
        SetTimeoutOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, remaining);
        // A read of a whole buffer waits until the buffer is full: ask what
        // has arrived and read only that, so the deadline is seen between
        // pieces of a trickling body.
        DWORD available = 0;
        if (!::WinHttpQueryDataAvailable(request, &available))
            return TransferErrorCode(::GetLastError());
        DWORD got = 0;
        if (available > 0 &&
            !::WinHttpReadData(request, buffer.data(), std::min<DWORD>(available, static_cast<DWORD>(buffer.size())), &got))
            return TransferErrorCode(::GetLastError());
        // When WinHttpQueryDataAvailable succeeds with zero bytes, the body has ended: got stays 0
        // and the loop stops.
        if (got == 0)
            break;
        received += got;
        // The cap is checked before Write, so no byte beyond maxBytes reaches the sink.
        if (received > limits.maxBytes)
            return limits.overLimitCode;
        sink.Write(buffer.data(), got);
        // The progress callback runs after each piece, and a true result cancels the transfer.
        if (progress && progress(received, expectedTotal))
            return SQ_E_CANCELLED;
    }
    // A connection closed before the announced length reads as a clean end.
    if (length >= 0 && received != static_cast<uint64_t>(length))
        return SQ_E_NETWORK;
    // Without a Content-Length, the byte count is left to the caller: DownloadListedFile compares
    // received with the entry's size.
    return SQ_OK;
}
