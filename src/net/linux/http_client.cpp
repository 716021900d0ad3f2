// libcurl form of the streaming GET. Redirects are followed here rather than by
// curl, so that which addresses are reached, how often, and where the
// Authorization header goes are decided by the shared rules (net/policy.h)
// instead of by the behaviour of whichever libcurl version is installed.
#include "net/http_client.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/build_config.h"
#include "core/workers.h"
#include "net/policy.h"
#include "net/transfer_text.h"

namespace corvane::net {
namespace {

// Large transport reads keep the per-chunk work (hash, write, progress event)
// small compared with the bytes moved.
constexpr long kBufferSize = 256 * 1024;
// A redirect's body is not wanted, but it is read (so that the connection can
// carry the next request) up to this much; a larger one fails the transfer.
constexpr std::uint64_t kMaxRedirectBody = 64 * 1024;
// The largest length libcurl can represent; a larger Content-Length is one
// it would silently ignore.
constexpr std::uint64_t kMaxContentLength = static_cast<std::uint64_t>(INT64_MAX);

struct CurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlFree {
  void operator()(char* text) const { curl_free(text); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;
using HeaderList = std::unique_ptr<curl_slist, SlistCleanup>;
using UrlHandle = std::unique_ptr<CURLU, UrlCleanup>;
using CurlText = std::unique_ptr<char, CurlFree>;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && lower(text.substr(0, prefix.size())) == lower(prefix);
}

std::optional<Origin> origin_of(const std::string& url) {
  UrlHandle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
    char* raw = nullptr;
    if (curl_url_get(handle.get(), which, &raw, flags) != CURLUE_OK) return std::nullopt;
    CurlText text(raw);
    return lower(text.get());
  };
  auto scheme = part(CURLUPART_SCHEME, 0);
  auto host = part(CURLUPART_HOST, 0);
  auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return Origin{*scheme, *host, *port};
}

// What one request/response exchange (one hop of a redirect chain) sees.
struct Exchange {
  CURL* curl = nullptr;
  const HeadHandler* on_head = nullptr;
  const ChunkHandler* on_chunk = nullptr;
  const Limits* limits = nullptr;
  std::chrono::steady_clock::time_point last_byte = std::chrono::steady_clock::now();
  std::uint64_t body_bytes = 0;
  std::optional<std::uint64_t> content_length;
  bool has_location = false;
  bool redirect = false;
  bool head_delivered = false;
  long status = 0;
  bool out_of_memory = false;
  bool chunked = false;  // Transfer-Encoding: chunked, which outranks a Content-Length
  bool bad_length = false;
  bool excess = false;  // the server sent more than its Content-Length
  std::optional<std::uint64_t> content_length_seen;
  std::optional<std::string> etag;
  std::optional<std::string> last_modified;
  std::optional<std::string> content_range;
  const std::function<bool()>* stop = nullptr;
  std::optional<std::string> handler_error;
  Failure handler_failure = Failure::Other;
};

// Keeps an error text for after curl_easy_perform(); inside a libcurl
// callback nothing may be thrown, so a copy that cannot be made becomes the
// one text that needs no allocation.
void set_error(Exchange& ex, std::string_view text, Failure kind = Failure::Other) noexcept {
  ex.handler_failure = kind;
  try {
    ex.handler_error.emplace(text);
  } catch (...) {
    ex.handler_error.reset();
    ex.out_of_memory = true;
  }
}

// Runs a handler inside a libcurl callback: nothing may be thrown through C
// code, so an exception becomes the transfer's error. False when the
// transfer must stop; the reason is then kept in `ex`.
template <class Call>
bool guarded(Exchange& ex, Call&& call) noexcept {
  try {
    auto result = call();
    if (result) return true;
    set_error(ex, result.error());
  } catch (const std::bad_alloc&) {
    ex.out_of_memory = true;
  } catch (const std::exception& error) {
    try {
      ex.handler_error = std::string("The transfer failed: ") + error.what();
    } catch (...) {
      ex.out_of_memory = true;
    }
  } catch (...) {
    set_error(ex, "The transfer failed");
  }
  return false;
}

Result<void> check_head(const Exchange& ex, const ResponseHead& head) {
  if (ex.limits->max_body_bytes != 0 && head.content_length &&
      *head.content_length > ex.limits->max_body_bytes) {
    return fail(too_large_text(ex.limits->max_body_bytes));
  }
  return (*ex.on_head)(head);
}

std::uint64_t body_cap(const Exchange& ex) {
  if (!ex.redirect) return ex.limits->max_body_bytes;
  if (ex.limits->max_body_bytes == 0) return kMaxRedirectBody;
  return std::min(ex.limits->max_body_bytes, kMaxRedirectBody);
}

Result<void> take_chunk(Exchange& ex, std::span<const std::uint8_t> chunk) {
  ex.body_bytes += chunk.size();
  const std::uint64_t cap = body_cap(ex);
  if (cap != 0 && ex.body_bytes > cap) return fail(too_large_text(cap));
  if (ex.redirect) return {};  // counted and dropped
  if (ex.content_length && ex.body_bytes > *ex.content_length) return fail(std::string(kLongerThanAnnounced));
  return (*ex.on_chunk)(chunk);
}

// libcurl stops reading a body at its Content-Length and drops what came
// beyond it in the same read, reporting that only as an informational line
// ("Excess found…"). That line is the one sign of a body longer than
// announced, so the informational lines are read for it; nothing is logged.
int on_debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_TEXT) return 0;
  if (std::string_view(data, size).starts_with("Excess found")) static_cast<Exchange*>(user)->excess = true;
  return 0;
}

// Called by libcurl about once a second even while nothing arrives.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& ex = *static_cast<Exchange*>(user);
  if (workers::stopping()) {
    set_error(ex, kClosing);
    return 1;  // aborts the transfer
  }
  try {
    if (*ex.stop && (*ex.stop)()) {
      set_error(ex, kStopped);
      return 1;
    }
  } catch (...) {
    set_error(ex, "The transfer failed");
    return 1;
  }
  if (std::chrono::steady_clock::now() - ex.last_byte < ex.limits->stall) return 0;
  guarded(ex, [&]() -> Result<void> { return fail(stalled_text(ex.limits->stall)); });
  ex.handler_failure = Failure::Network;
  return 1;
}

// libcurl's sockets are opened close-on-exec, so that a program another
// thread starts meanwhile does not keep a transfer's connection open.
curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address) {
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

size_t read_header_line(Exchange& ex, char* data, size_t length) {
  ex.last_byte = std::chrono::steady_clock::now();
  std::string_view line(data, length);
  if (starts_with_ci(line, "HTTP/")) {
    // A new response begins (after an informational one): forget the last.
    ex.content_length.reset();
    ex.has_location = false;
    ex.chunked = false;
    ex.bad_length = false;
    ex.etag.reset();
    ex.last_modified.reset();
    ex.content_range.reset();
    return length;
  }
  // The values that resuming needs, as sent (white space around them dropped).
  for (auto [name, field] : {std::pair{std::string_view("etag:"), &ex.etag},
                             std::pair{std::string_view("last-modified:"), &ex.last_modified},
                             std::pair{std::string_view("content-range:"), &ex.content_range}}) {
    if (!starts_with_ci(line, name)) continue;
    std::string_view value = line.substr(name.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() &&
           (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' || value.back() == '\t'))
      value.remove_suffix(1);
    field->emplace(value);
    return length;
  }
  if (starts_with_ci(line, "content-length:")) {
    std::string_view value = line.substr(15);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    std::uint64_t parsed = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (error == std::errc() && end != value.data() && parsed <= kMaxContentLength) {
      ex.content_length = parsed;
    } else {
      ex.bad_length = true;
    }
    return length;
  }
  if (starts_with_ci(line, "transfer-encoding:")) {
    // RFC 9112: a chunked body ends by its own framing, whatever length is announced.
    if (lower(line).find("chunked") != std::string::npos) ex.chunked = true;
    return length;
  }
  if (starts_with_ci(line, "location:")) {
    ex.has_location = true;
    return length;
  }
  if (line != "\r\n" && line != "\n") return length;

  long status = 0;
  curl_easy_getinfo(ex.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return length;  // informational; the real head follows
  ex.status = status;
  if (ex.chunked) {
    ex.content_length.reset();
  } else if (ex.bad_length) {
    set_error(ex, kInvalidLength);
    return 0;  // makes curl stop the transfer
  }
  if (is_redirect_status(static_cast<int>(status)) && ex.has_location) {
    ex.redirect = true;
    return length;
  }
  ex.head_delivered = true;
  const ResponseHead head_seen{static_cast<int>(status), ex.content_length, ex.etag, ex.last_modified,
                               ex.content_range};
  if (!guarded(ex, [&] { return check_head(ex, head_seen); })) return 0;
  return length;
}

size_t on_header_line(char* data, size_t size, size_t count, void* user) noexcept {
  auto& ex = *static_cast<Exchange*>(user);
  try {
    return read_header_line(ex, data, size * count);
  } catch (...) {
    // Only the texts made here can throw: they are out of memory.
    ex.out_of_memory = true;
    return 0;
  }
}

size_t on_body_data(char* data, size_t size, size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  ex.last_byte = std::chrono::steady_clock::now();
  const std::span chunk_seen(reinterpret_cast<const std::uint8_t*>(data), length);
  if (!guarded(ex, [&] { return take_chunk(ex, chunk_seen); })) return CURL_WRITEFUNC_ERROR;
  // The stall clock runs from when the handler let go of the chunk: a
  // handler that held it (a download paced by its speed limit) kept the
  // server waiting, which is no stall of the server's.
  ex.last_byte = std::chrono::steady_clock::now();
  return length;
}

HeaderList header_list(const std::vector<Header>& headers) {
  curl_slist* list = nullptr;
  for (const auto& header : headers) {
    std::string line = header.name + ": " + header.value;
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (!grown) break;
    list = grown;
  }
  return HeaderList(list);
}

// The failures that a working network would not have caused.
Failure failure_of(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_SSL_CONNECT_ERROR:
      return Failure::Network;
    default:
      return Failure::Other;
  }
}

}  // namespace

KindedResult<void, Failure> fetch(const Request& request, const HeadHandler& on_head,
                                  const ChunkHandler& on_chunk) {
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  CurlHandle curl(curl_easy_init());
  if (!curl) return fail(Failure::Other, "Failed to initialise the HTTP client");
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kBufferSize);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header_line);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body_data);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, open_socket);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, on_debug);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.limits.connect.count()));
  const bool head_only = request.method == Method::Head;
  if (head_only) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  if (!build::kTestCaFile.empty()) {
    // The bundle option names one file; the system's hashed certificate folder
    // (the library's default CA path) stays in use beside it.
    const std::string ca_file(build::kTestCaFile);
    curl_easy_setopt(c, CURLOPT_CAINFO, ca_file.c_str());
  }

  if (auto checked = check_headers(request.headers); !checked) return fail(Failure::Other, checked.error());

  const std::optional<Origin> first_origin = origin_of(request.url);
  std::string url = request.url;
  for (int redirects = 0;; ++redirects) {
    HeaderList headers = header_list(headers_for(request.headers, first_origin, origin_of(url)));
    Exchange ex;
    ex.curl = c;
    ex.on_head = &on_head;
    ex.on_chunk = &on_chunk;
    ex.limits = &request.limits;
    ex.stop = &request.stop;
    error_text[0] = '\0';
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &ex);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &ex);

    const CURLcode code = curl_easy_perform(c);
    if (ex.out_of_memory) return fail(Failure::Other, "Not enough memory for the transfer");
    if (ex.handler_error) return fail(ex.handler_failure, *ex.handler_error);
    // No overall time limit is set, so a time-out is the connection attempt's.
    if (code == CURLE_OPERATION_TIMEDOUT)
      return fail(Failure::Network, connect_timeout_text(request.limits.connect));
    if (code != CURLE_OK)
      return fail(failure_of(code), error_text[0] != '\0' ? error_text : curl_easy_strerror(code));
    if (!ex.redirect) {
      if (!ex.head_delivered) return fail(Failure::Network, "The server sent no response");
      if (ex.excess) return fail(Failure::Other, std::string(kLongerThanAnnounced));
      // 204 and 304 have no body, whatever length they name, nor has any
      // answer to a HEAD.
      const bool has_body = !head_only && ex.status != 204 && ex.status != 304;
      if (has_body && ex.content_length && ex.body_bytes < *ex.content_length)
        return fail(Failure::Network, std::string(kShorterThanAnnounced));
      return {};
    }
    char* next = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next) != CURLE_OK) next = nullptr;
    const std::string_view next_url = next ? next : "";
    if (auto followed = check_redirect(redirects, url, next_url, request.refuse_https_to_http); !followed)
      return fail(Failure::Other, followed.error());
    url = next_url;
  }
}

}  // namespace corvane::net
