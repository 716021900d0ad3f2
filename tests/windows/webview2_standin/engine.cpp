/*
 * Holds one TCP connection to a relay and exchanges JSON objects with it, one per line. connect()
 * must succeed before send() can deliver anything; send() numbers an operation when a callback is
 * given and stores the callback under that number. Socket notifications reach a hidden window,
 * which cuts the bytes into lines and queues each message through post(). A message with "done"
 * goes to the callback of that number, and other messages go to the handler set by on_event(). The
 * state has no lock, so calls belong on the thread that runs the message loop.
 */
#include "engine.h"

// The stand-in uses the C form of the COM interfaces (see com.h), and
// winsock2.h must come before the windows.h that com.h brings.
#ifndef CINTERFACE
#define CINTERFACE
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <map>

#include "com.h"

namespace standin::engine {
namespace {

constexpr UINT kSocketReady = WM_APP + 8;

SOCKET link = INVALID_SOCKET;
HWND link_window = nullptr;
// Bytes not yet ended by a line feed, kept from one notification to the next.
std::string received;
int next_number = 1;
std::map<int, std::function<void(const Json&)>>& waiting() {
  static auto* callbacks = new std::map<int, std::function<void(const Json&)>>();
  return *callbacks;
}
std::function<void(const Json&)>& event_handler() {
  static auto* handler = new std::function<void(const Json&)>();
  return *handler;
}

std::wstring relay_address() {
  wchar_t value[256];
  const DWORD length = GetEnvironmentVariableW(L"CORVANE_STANDIN_RELAY", value, 256);
  // A value of 256 characters or more does not fit and counts as unset.
  return length > 0 && length < 256 ? std::wstring(value, length) : std::wstring();
}

void dispatch(const std::string& line) {
  // The last argument turns parse exceptions off; bad input gives a discarded value, tested next.
  Json message = Json::parse(line, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    log("fault: the relay sent something that is not JSON: " + line.substr(0, 80));
    return;
  }
  // Delivered later from the queue, never inside the socket notification.
  post([message = std::move(message)] {
    if (message.contains("done")) {
      const int number = message["done"].get<int>();
      auto found = waiting().find(number);
      // A number nobody waits for is ignored.
      if (found == waiting().end()) return;
      // Moved out and erased before the call, because the callback may call send(), which changes
      // this map.
      auto callback = std::move(found->second);
      waiting().erase(found);
      if (message.contains("error")) log("relay: " + message.value("error", std::string()));
      if (callback) callback(message);
      return;
    }
    if (event_handler()) event_handler()(message);
  });
}

void close_link(const char* why) {
  if (link == INVALID_SOCKET) return;
  log(std::string("relay connection ended: ") + why);
  closesocket(link);
  link = INVALID_SOCKET;
  // A half-received line must not be joined to the first line of a later connection.
  received.clear();
}

LRESULT CALLBACK link_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kSocketReady) return DefWindowProcW(window, message, wparam, lparam);
  // A notification already queued for a socket that has since been closed is dropped here.
  if (static_cast<SOCKET>(wparam) != link) return 0;
  if (WSAGETSELECTEVENT(lparam) == FD_CLOSE) {
    // What is still buffered arrives before the close.
    char buffer[65536];
    int got;
    while ((got = recv(link, buffer, sizeof buffer, 0)) > 0) received.append(buffer, got);
  } else {
    char buffer[65536];
    // One read per notification is enough: Winsock posts FD_READ again while data remains.
    const int got = recv(link, buffer, sizeof buffer, 0);
    if (got > 0) received.append(buffer, got);
  }
  std::size_t end;
  // A read may end anywhere. If it brings one full line and half of another, the first is
  // dispatched and the half stays until its line feed arrives.
  while ((end = received.find('\n')) != std::string::npos) {
    const std::string line = received.substr(0, end);
    received.erase(0, end + 1);
    if (!line.empty()) dispatch(line);
  }
  if (WSAGETSELECTEVENT(lparam) == FD_CLOSE) close_link("closed by the relay");
  return 0;
}

// Returns true once each byte is handed to the socket. It blocks the calling thread while the send
// buffer is full.
bool send_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // Pieces of at most 1 MiB keep the length within int; the socket may accept less, so the loop
    // continues from what was sent.
    const int sent =
        ::send(link, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)), 0);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
    // The socket is non-blocking (WSAAsyncSelect); wait for room, bounded.
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(link, &writable);
    timeval limit{30, 0};
    // Winsock ignores the first argument. The 30 seconds apply to each wait for room, not to the
    // whole message.
    if (select(0, nullptr, &writable, nullptr, &limit) != 1) return false;
  }
  return true;
}

}  // namespace

bool wanted() { return !relay_address().empty(); }

bool connect() {
  // Calling again while connected changes nothing and succeeds.
  if (link != INVALID_SOCKET) return true;
  const std::string address = narrow(relay_address());
  // Split at the last colon: "relay:9000" gives host "relay" and port "9000".
  const auto colon = address.rfind(':');
  if (colon == std::string::npos) {
    log("fault: CORVANE_STANDIN_RELAY is not host:port: " + address);
    return false;
  }
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.substr(0, colon).c_str(), address.substr(colon + 1).c_str(), &hints, &found) != 0) {
    log("relay address not resolved: " + address);
    return false;
  }
  link = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  // Still a blocking connect, since the socket turns non-blocking at WSAAsyncSelect below.
  const int connected = ::connect(link, found->ai_addr, static_cast<int>(found->ai_addrlen));
  freeaddrinfo(found);
  if (connected != 0) {
    log("relay not reached at " + address + " (error " + std::to_string(WSAGetLastError()) + ")");
    closesocket(link);
    link = INVALID_SOCKET;
    return false;
  }
  BOOL on = TRUE;
  // Sends short lines at once instead of holding them back to be merged with later ones.
  setsockopt(link, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  // The window outlives a connection, so reconnecting reuses it and the class is registered once.
  if (!link_window) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = link_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"CorvaneWebView2StandInRelay";
    RegisterClassW(&window_class);
    link_window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  window_class.hInstance, nullptr);
  }
  // From here the socket is non-blocking, which is why send_all has to handle WSAEWOULDBLOCK.
  WSAAsyncSelect(link, link_window, kSocketReady, FD_READ | FD_CLOSE);
  log("relay connected at " + address);
  return true;
}

void send(Json operation, std::function<void(const Json&)> done) {
  if (done) {
    const int number = next_number++;
    operation["n"] = number;
    // Stored before the line is sent, so the reply finds its callback. An operation without a
    // callback carries no number.
    waiting()[number] = std::move(done);
  }
  // Invalid UTF-8 is replaced instead of throwing. The compact form escapes line feeds inside
  // strings, so the one added here is the sole line end.
  const std::string line = operation.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  if (link == INVALID_SOCKET || !send_all(line)) {
    log("fault: relay unreachable for " + operation.value("op", std::string()));
    close_link("send failed");
  }
}

// Replaces the previous handler; an empty one makes events be dropped.
void on_event(std::function<void(const Json&)> handler) { event_handler() = std::move(handler); }

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four digits for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], kDigits[n & 63]};
  }
  // One byte left fills two digits and two pads: "M" (77) gives 19 and 16, so "TQ==". Two bytes
  // left fill three digits and one pad: "Ma" gives "TWE=".
  if (i + 1 == bytes.size()) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned n =
        (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], '='};
  }
  return out;
}

}  // namespace standin::engine
