/*
 * Carries one request over WinHTTP on the calling thread and hands the answer to the caller's
 * callbacks. fetch loops over hops: for each it picks the headers, has send open new handles and
 * wait for the response head, then either moves on to the checked redirect target or reports the
 * head and reads the body chunk by chunk. The handles live in an Exchange that belongs to one hop.
 * Failed WinHTTP calls are sorted by the thread's last error, so that must be read before another
 * call replaces it.
 */
#include "net/http_client.h"

#include <vector>

#include "core/workers.h"
#include "net/policy.h"
#include "net/transfer_text.h"
#include "net/windows/proxy.h"
#include "net/windows/url.h"
#include "net/windows/winhttp_error.h"
#include "net/windows/winhttp_handle.h"
#include "platform/windows/wide.h"

namespace corvane::net {
namespace {

using win::UniqueInternet;

std::optional<std::wstring> query_header(HINTERNET request, DWORD which) {
  DWORD size = 0;
  // The first call is meant to fail: it reports the size needed in bytes, terminator included. A
  // missing header gives a different error and ends as no value.
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  // On success the size no longer counts the terminator, so this cuts the extra character off.
  value.resize(size / sizeof(wchar_t));
  return value;
}

// Content-Length counts only as a plain decimal number.
std::optional<std::uint64_t> content_length(HINTERNET request) {
  const auto text = query_header(request, WINHTTP_QUERY_CONTENT_LENGTH);
  // Nineteen digits always fit in 64 bits, so the loop cannot overflow. A length refused here is
  // treated by fetch as not announced.
  if (!text || text->empty() || text->size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const wchar_t c : *text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - L'0');
  }
  return value;
}

// Members are destroyed in reverse order, so the request goes before the connection and the
// session it depends on. Returning the whole struct keeps them open while fetch reads the body.
struct Exchange {
  UniqueInternet session, connection, request;
  int status = 0;
};

using Failed = std::unexpected<KindedError<Failure>>;

// The failures that a working network would not have caused, by the calling
// thread's last error.
Failure last_failure() {
  switch (GetLastError()) {
    case ERROR_WINHTTP_TIMEOUT:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_RESEND_REQUEST:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return Failure::Network;
    default:
      return Failure::Other;
  }
}

// The failed call's text and kind. A wait that ended at its time-out
// becomes the limit's own text.
Failed transfer_error(const std::string& what, const std::string& timed_out) {
  const Failure kind = last_failure();
  // A time-out is also in last_failure's list, so its kind is Network; here it only gets a
  // different text.
  if (GetLastError() == ERROR_WINHTTP_TIMEOUT) return fail(kind, timed_out);
  return fail(kind, win::winhttp_error(what));
}

Failed other(std::string text) { return fail(Failure::Other, std::move(text)); }

std::optional<std::string> narrow_header(HINTERNET request, DWORD which) {
  const auto value = query_header(request, which);
  if (!value) return std::nullopt;
  return platform::win::narrow(*value);
}

// One header by its name, for those WinHTTP has no query code for.
std::optional<std::string> named_header(HINTERNET request, const wchar_t* name) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_CUSTOM, name, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CUSTOM, name, value.data(), &size, WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  value.resize(size / sizeof(wchar_t));
  return platform::win::narrow(value);
}

KindedResult<Exchange, Failure> send(const std::string& url_text, const win::Url& url,
                                     const std::vector<Header>& headers, const Limits& limits,
                                     Method method) {
  Exchange ex;
  const auto proxy = win::proxy_for(url);
  ex.session.reset(WinHttpOpen(nullptr,
                               proxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                               proxy ? proxy->c_str() : WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!ex.session) return other(win::winhttp_error("error creating the HTTP session"));
  // A slow download of a large installer goes on as long as bytes arrive; a
  // server that sends nothing for the stall time ends it.
  WinHttpSetTimeouts(ex.session.get(), 0, static_cast<int>(limits.connect.count()),
                     static_cast<int>(limits.stall.count()), static_cast<int>(limits.stall.count()));
  ex.connection.reset(WinHttpConnect(ex.session.get(), url.host.c_str(), url.port, 0));
  const std::string context = "error sending request for url (" + url_text + ")";
  if (!ex.connection) return transfer_error(context, context);
  ex.request.reset(WinHttpOpenRequest(ex.connection.get(), method == Method::Head ? L"HEAD" : L"GET",
                                      url.path_and_query.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, url.https ? WINHTTP_FLAG_SECURE : 0));
  if (!ex.request) return other(win::winhttp_error(context));
  // Redirects are followed by hand, so that each hop is checked and the
  // Authorization header stays with its origin.
  DWORD disable = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(ex.request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof(disable));
  std::wstring header_block;
  // Each header gets its own line break here, so names and values must already have passed
  // check_headers, which fetch calls first.
  for (const auto& h : headers) header_block += platform::win::widen(h.name + ": " + h.value + "\r\n");
  // The connection is made inside this call, which is why a time-out quotes the connect limit. The
  // length -1 tells WinHTTP to measure the terminated string itself.
  if (!WinHttpSendRequest(ex.request.get(),
                          header_block.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : header_block.c_str(),
                          header_block.empty() ? 0 : DWORD(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return transfer_error(context, connect_timeout_text(limits.connect));
  // The request has gone out by now, so a time-out means a silent server and quotes the stall
  // limit.
  if (!WinHttpReceiveResponse(ex.request.get(), nullptr))
    return transfer_error(context, stalled_text(limits.stall));
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!WinHttpQueryHeaders(ex.request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return other(win::winhttp_error(context));
  ex.status = static_cast<int>(status);
  return ex;
}

// The parts of the address that the credential rule compares (net/policy.h).
Origin origin_of(const win::Url& url) {
  std::string host = platform::win::narrow(url.host);
  for (char& c : host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return Origin{url.https ? "https" : "http", std::move(host), std::to_string(url.port)};
}

}  // namespace

KindedResult<void, Failure> fetch(const Request& request, const HeadHandler& on_head,
                                  const ChunkHandler& on_chunk) {
  if (auto checked = check_headers(request.headers); !checked) return other(checked.error());
  const auto stop_asked = [&] { return request.stop && request.stop(); };
  std::string url_text = request.url;
  auto first = win::parse_url(url_text);
  if (!first) return other(first.error());
  win::Url url = *first;
  const Origin first_origin = origin_of(url);
  for (int redirects = 0;; ++redirects) {
    const std::vector<Header> headers = headers_for(request.headers, first_origin, origin_of(url));
    // Asked before each hop and again before each chunk; a WinHTTP call that is already waiting is
    // not cut short by it.
    if (workers::stopping()) return other(std::string(kClosing));
    if (stop_asked()) return other(std::string(kStopped));
    auto exchange = TRY(send(url_text, url, headers, request.limits, request.method));
    if (is_redirect_status(exchange.status)) {
      // A redirect status without a Location is no error: it falls through and is delivered as the
      // final answer.
      const auto location = query_header(exchange.request.get(), WINHTTP_QUERY_LOCATION);
      if (location) {
        const std::string next_text = win::resolve_location(url_text, platform::win::narrow(*location));
        if (auto followed = check_redirect(redirects, url_text, next_text, request.refuse_https_to_http);
            !followed)
          return other(followed.error());
        auto next = win::parse_url(next_text);
        if (!next) return other("The redirect location could not be resolved");
        // Both forms move together: the text is the base for the next Location and appears in
        // errors, the parsed one is what send connects to.
        url_text = next_text;
        url = *next;
        continue;
      }
    }
    HINTERNET handle = exchange.request.get();
    ResponseHead head{exchange.status, content_length(handle), narrow_header(handle, WINHTTP_QUERY_ETAG),
                      narrow_header(handle, WINHTTP_QUERY_LAST_MODIFIED),
                      named_header(handle, L"Content-Range")};
    const std::uint64_t max_body = request.limits.max_body_bytes;
    // An announced length over the limit ends the transfer before on_head runs, even for a HEAD.
    // Zero means no limit, and a length equal to the limit passes.
    if (max_body != 0 && head.content_length && *head.content_length > max_body)
      return other(too_large_text(max_body));
    // An error status arrives here too, a 404 like a 200; judging it is left to the caller.
    if (auto accepted = on_head(head); !accepted) return other(std::move(accepted.error()));
    // An answer to a HEAD has no body, whatever length it names.
    if (request.method == Method::Head) return {};
    const std::string stalled = stalled_text(request.limits.stall);
    std::vector<std::uint8_t> buffer;
    std::uint64_t received = 0;
    // A body that ends before its Content-Length was cut by the network.
    const auto ended = [&]() -> KindedResult<void, Failure> {
      // Without a Content-Length there is nothing to compare, so the end of the data counts as
      // complete.
      if (head.content_length && received < *head.content_length)
        return fail(Failure::Network, std::string(kShorterThanAnnounced));
      return {};
    };
    while (true) {
      if (workers::stopping()) return other(std::string(kClosing));
      if (stop_asked()) return other(std::string(kStopped));
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(handle, &available))
        return transfer_error("error decoding response body", stalled);
      if (available == 0) return ended();
      buffer.resize(available);
      DWORD read = 0;
      if (!WinHttpReadData(handle, buffer.data(), available, &read))
        return transfer_error("error decoding response body", stalled);
      if (read == 0) return ended();
      // Counted before the chunk is handed on, so the excess never reaches on_chunk: with 1000
      // announced and 900 received, a read of 200 makes 1100 and fails with none of those 200
      // delivered.
      received += read;
      if (head.content_length && received > *head.content_length)
        return other(std::string(kLongerThanAnnounced));
      if (max_body != 0 && received > max_body) return other(too_large_text(max_body));
      // The span covers the bytes read, which may be fewer than the buffer holds, and points into
      // memory the next round reuses, so on_chunk must copy what it wants to keep.
      if (auto accepted = on_chunk(std::span<const std::uint8_t>(buffer.data(), read)); !accepted)
        return other(std::move(accepted.error()));
    }
  }
}

}  // namespace corvane::net
