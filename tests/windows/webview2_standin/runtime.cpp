// A stand-in for the WebView2 runtime, for tests only (never shipped or
// installed): a WebView2Loader.dll whose CreateCoreWebView2EnvironmentWithOptions
// hands out an environment, controller, web view, settings and event
// arguments that follow WebView2.h, without painting anything. It behaves
// the way the runtime does where the launcher depends on it:
//   - completions and events arrive later, on the UI thread, through its
//     message queue, never inside the call that asked for them;
//   - destroying the parent window while a controller is being created ends
//     the creation with E_ABORT before DestroyWindow returns;
//   - a navigation raises NavigationStarting (which may cancel it), asks the
//     WebResourceRequested handlers for URLs their filters cover (source
//     kinds included) and reads the response stream; a URL nobody answers
//     goes where Chromium would send it (".localhost" names to 127.0.0.1);
//   - ExecuteScript and PostWebMessageAsJson during a navigation reach the
//     next document;
//   - after a browser-process exit the web view is dead and a new
//     environment is needed; after a renderer exit the page is an error page
//     until reloaded.
// What it sees goes to the log named by CORVANE_STANDIN_LOG, one line per
// event; misuse of the interfaces is logged as "fault: …", and at process
// end it logs the objects the launcher never released.
//
// A test chooses what happens through the environment:
//   CORVANE_STANDIN_CLOSE_AT       environment | controller | script | navigation:
//                                  WM_CLOSE reaches the window at that moment of start-up
//   CORVANE_STANDIN_ENVIRONMENT    an HRESULT (hex) for CreateCoreWebView2EnvironmentWithOptions
//   CORVANE_STANDIN_CONTROLLER     HRESULTs (hex, comma-separated) for successive controller creations
//   CORVANE_STANDIN_STEPS          what the page and the engine do once a page has loaded, one step
//                                  after another (comma-separated): renderer-exit, browser-exit, drop,
//                                  link=<url>, script-navigation=<url>, new-window=<url>, window-close,
//                                  permission=<kind> (camera, microphone, geolocation, notifications,
//                                  clipboard-read, other-sensors, local-fonts, …), download=<url>,
//                                  probe, minimise, restore, hide, show (the window, as the user or
//                                  the taskbar would), close
//   CORVANE_STANDIN_RELAY          host:port of the relay to Chromium (tests/e2e/lib/webview2-relay.mjs):
//                                  documents, scripts, messages and requests then run in the real engine
//                                  (see "the engine" below); the steps above are not used then
#include "com.h"
#include "engine.h"
// com.h brings windows.h, which commctrl.h needs first.
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace standin {
namespace {

constexpr wchar_t kBrowserVersion[] = L"131.0.2903.40 stand-in";
// The answer when an object's state rules a call out: a web view that is closed or whose browser
// process has gone, MoveFocus on a closed controller, or a new controller on an environment whose
// browser process has exited.
constexpr HRESULT kInvalidState = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

std::wstring environment_text(const wchar_t* name) {
  wchar_t value[2048];
  // GetEnvironmentVariableW returns the length without the terminator when the value fits, and the
  // size it needs when it does not. A result of 2048 or more therefore means the buffer holds
  // nothing usable. An unset, empty or overlong variable all come back as an empty string, which
  // callers treat as nothing asked for.
  const DWORD length = GetEnvironmentVariableW(name, value, 2048);
  return length > 0 && length < 2048 ? std::wstring(value, length) : std::wstring();
}

// Empty parts are kept, so positions in a list stay meaningful: "a,,b" gives "a", "" and "b".
// Empty text gives no parts at all, which is how an unset variable becomes an empty list.
std::vector<std::wstring> split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  // The bound is <= so that a separator at the very end still yields its empty last part: for "a,"
  // start becomes 2, equal to the size, and substr(2) is "". With < that part would be lost.
  while (start <= text.size() && !text.empty()) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return parts;
}

std::string hex(HRESULT value) {
  char text[16];
  // The cast makes a failure code print as its eight hex digits: E_ABORT becomes "0x80004004".
  // That is ten characters and a terminator, well inside the buffer.
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

// What the test asked for, read once.
struct Script {
  // The start-up moment at which to post WM_CLOSE. close_if_asked() clears it once used, so the
  // window is closed at most once this way.
  std::wstring close_at;
  // One result per controller creation, taken from the front. When the list has run out, creations
  // succeed.
  std::deque<HRESULT> controller_results;
  // Steps still to run, in the order given; run_next_step() takes one off the front before acting
  // on it.
  std::deque<std::wstring> steps;
  // Steps that expect a new page set this again, and load_finished() clears it when it posts the
  // next step. While it is false, further page loads do not advance the steps.
  bool waiting_for_load = true;  // the first step runs once the first page has loaded
};

Script& script() {
  // Built on the first call and never freed, so the settings stay valid until the process ends,
  // whatever order static objects are destroyed in. Changing the environment after the first call
  // has no effect.
  static Script* configured = [] {
    auto* s = new Script();
    s->close_at = environment_text(L"CORVANE_STANDIN_CLOSE_AT");
    // Base 16 accepts the digits with or without "0x", and the cast turns 80004005 into the
    // negative HRESULT E_FAIL. An empty part parses as 0, which is S_OK: "80004005,,80004004"
    // fails the first creation, lets the second succeed and fails the third.
    for (const auto& part : split(environment_text(L"CORVANE_STANDIN_CONTROLLER"), L','))
      s->controller_results.push_back(static_cast<HRESULT>(std::wcstoul(part.c_str(), nullptr, 16)));
    for (const auto& part : split(environment_text(L"CORVANE_STANDIN_STEPS"), L',')) s->steps.push_back(part);
    return s;
  }();
  return *configured;
}

// Posts WM_CLOSE to `window` the first time start-up reaches `moment`.
void close_if_asked(const wchar_t* moment, HWND window) {
  // With no window the request is left in place instead of being used up, so a later arrival at
  // the same moment can still act on it.
  if (script().close_at != moment || !window) return;
  // Cleared before posting, so reaching the moment again, for example with a second
  // AddScriptToExecuteOnDocumentCreated call, does not post another WM_CLOSE.
  script().close_at.clear();
  log("closing the window at " + narrow(moment));
  // Posted, not sent: the launcher handles WM_CLOSE from its own message loop after the current
  // WebView2 call has returned, not in the middle of it.
  PostMessageW(window, WM_CLOSE, 0, 0);
}

// The launcher's main window, before any controller names it: the visible
// top-level window of this thread.
HWND thread_window() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM result) -> BOOL {
        // TRUE goes on to the next window. The first visible one is stored through the LPARAM and
        // FALSE ends the enumeration; with no visible window the result stays null.
        if (!IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

bool wildcard_match(std::wstring_view pattern, std::wstring_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern[0] == L'*') {
    // Tries each possible length for the "*", from nothing up to all the remaining text. The bound
    // includes text.size() so that a trailing "*" can match the empty end.
    for (std::size_t skip = 0; skip <= text.size(); ++skip)
      if (wildcard_match(pattern.substr(1), text.substr(skip))) return true;
    return false;
  }
  // Two pattern characters stand for one text character here: "\?" matches only a real question
  // mark, as in the query part of a URL. A lone backslash at the end of the pattern falls through
  // and is compared as itself.
  if (pattern[0] == L'\\' && pattern.size() > 1) {
    return !text.empty() && text[0] == pattern[1] && wildcard_match(pattern.substr(2), text.substr(1));
  }
  if (text.empty()) return false;
  return (pattern[0] == L'?' || pattern[0] == text[0]) && wildcard_match(pattern.substr(1), text.substr(1));
}

std::wstring host_of(std::wstring_view uri) {
  const auto scheme = uri.find(L"://");
  if (scheme == std::wstring_view::npos) return {};
  auto rest = uri.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of(L"/?#"));
  rest = rest.substr(0, rest.rfind(L':') == std::wstring_view::npos ? rest.size() : rest.rfind(L':'));
  std::wstring host(rest);
  std::transform(host.begin(), host.end(), host.begin(), [](wchar_t c) { return std::towlower(c); });
  return host;
}

bool ends_with_label(const std::wstring& host, std::wstring_view label) {
  // The label comes with its leading dot. For ".localhost" this accepts "localhost" itself and
  // "app.localhost", but not "notlocalhost", because the dot has to match too.
  return host == label.substr(1) || host.ends_with(label);
}

// Where Chromium sends a request that no handler answered: ".localhost"
// names always to the loopback interface, the reserved names nowhere.
std::string unanswered_outcome(std::wstring_view uri) {
  std::wstring host = host_of(uri);
  if (uri.starts_with(L"file:")) return "file opened";
  // A trailing dot only marks a name as fully qualified, so "app.localhost." must give the same
  // outcome as "app.localhost". Without this the suffix tests below would miss it.
  if (host.ends_with(L".")) host.pop_back();
  if (ends_with_label(host, L".localhost")) return "loopback 127.0.0.1";
  for (const auto* reserved : {L".invalid", L".test", L".example"})
    if (ends_with_label(host, reserved)) return "not resolved";
  return "network";
}

// ---------------------------------------------------------------- objects

struct Environment;
struct Controller;
struct WebView;

// Event subscriptions of one kind.
struct Subscriptions {
  // Token and handler, in order of subscription, which is also the order raise() calls them. Each
  // Ref keeps a launcher callback alive until it is removed or the controller closes.
  std::vector<std::pair<INT64, Ref>> handlers;
};
// One counter serves web views, controllers and environments alike, so no token is handed out
// twice. view_remove() depends on that: it looks for a token in all lists without knowing which
// event it belongs to.
INT64 next_token = 1;

HRESULT subscribe(Subscriptions& list, void* handler, EventRegistrationToken* token) {
  if (!handler || !token) return E_POINTER;
  token->value = next_token++;
  list.handlers.emplace_back(token->value, Ref(handler));
  return S_OK;
}

// Invokes every handler of `list` (a copy, so a handler may unsubscribe).
template <class Handler, class... Args>
void raise(const Subscriptions& list, Args... args) {
  // The copied Refs also keep a handler alive while it runs, even if it removes itself. A handler
  // removed by an earlier one in the same round is still called, and one added during the round
  // waits for the next event.
  const auto handlers = list.handlers;
  for (const auto& [token, handler] : handlers) {
    InHandler inside;
    auto* typed = handler.template get<Handler>();
    // The arguments are passed on as plain pointers, so the caller has to keep the event arguments
    // alive until raise() returns. Callers then read the handlers' decisions, such as cancel or
    // handled, from the same object.
    typed->lpVtbl->Invoke(typed, args...);
  }
}

// Event arguments: small objects holding their values.
struct NavigationStartingArgs : Object {
  std::wstring uri;
  BOOL user = FALSE;
  // Set by handlers through put_Cancel and read by navigate() and engine_request() once all
  // handlers have returned; the last handler to write it decides.
  BOOL cancel = FALSE;
  // The number the web view gave this navigation. The ContentLoading event of the same navigation
  // carries it too, so a handler can pair the two.
  UINT64 id;
  // Only declared here because the definitions depend on each other in order: the accessors need
  // the complete struct, the vtable needs the accessors, and the constructor needs the vtable. The
  // other argument types are laid out the same way.
  NavigationStartingArgs(std::wstring u, bool by_user, UINT64 navigation);
};

HRESULT STDMETHODCALLTYPE nav_get_uri(void* p, LPWSTR* out) {
  *out = co_string(self<NavigationStartingArgs>(p)->uri);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE nav_get_user(void* p, BOOL* out) {
  *out = self<NavigationStartingArgs>(p)->user;
  return S_OK;
}
// Redirects are not modelled, so each navigation is reported as a first request.
HRESULT STDMETHODCALLTYPE nav_get_redirected(void*, BOOL* out) {
  *out = FALSE;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE nav_get_cancel(void* p, BOOL* out) {
  *out = self<NavigationStartingArgs>(p)->cancel;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE nav_put_cancel(void* p, BOOL value) {
  self<NavigationStartingArgs>(p)->cancel = value;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE nav_get_id(void* p, UINT64* out) {
  *out = self<NavigationStartingArgs>(p)->id;
  return S_OK;
}
const ICoreWebView2NavigationStartingEventArgsVtbl* navigation_starting_vtable() {
  // One table per type, built on first use and shared by all its objects, which is why it has to
  // be static: objects keep the pointer. Slots not set here stay as new_vtable() made them.
  static const auto table = [] {
    auto t = new_vtable<ICoreWebView2NavigationStartingEventArgsVtbl>();
    STANDIN_SET(t, get_Uri, nav_get_uri);
    STANDIN_SET(t, get_IsUserInitiated, nav_get_user);
    STANDIN_SET(t, get_IsRedirected, nav_get_redirected);
    STANDIN_SET(t, get_Cancel, nav_get_cancel);
    STANDIN_SET(t, put_Cancel, nav_put_cancel);
    STANDIN_SET(t, get_NavigationId, nav_get_id);
    return t;
  }();
  return &table;
}
NavigationStartingArgs::NavigationStartingArgs(std::wstring u, bool by_user, UINT64 navigation)
    : Object(navigation_starting_vtable(), "NavigationStartingEventArgs",
             {&IID_ICoreWebView2NavigationStartingEventArgs}, &destroy_as<NavigationStartingArgs>),
      uri(std::move(u)),
      user(by_user ? TRUE : FALSE),
      id(navigation) {}

struct ContentLoadingArgs : Object {
  // TRUE when the commit shows the engine's error page. navigate() derives it from the request's
  // outcome, engine_event() takes it from the relay.
  BOOL error_page;
  UINT64 id;
  ContentLoadingArgs(bool error, UINT64 navigation);
};
HRESULT STDMETHODCALLTYPE loading_get_error(void* p, BOOL* out) {
  *out = self<ContentLoadingArgs>(p)->error_page;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE loading_get_id(void* p, UINT64* out) {
  *out = self<ContentLoadingArgs>(p)->id;
  return S_OK;
}
const ICoreWebView2ContentLoadingEventArgsVtbl* content_loading_vtable() {
  static const auto table = [] {
    auto t = new_vtable<ICoreWebView2ContentLoadingEventArgsVtbl>();
    STANDIN_SET(t, get_IsErrorPage, loading_get_error);
    STANDIN_SET(t, get_NavigationId, loading_get_id);
    return t;
  }();
  return &table;
}
ContentLoadingArgs::ContentLoadingArgs(bool error, UINT64 navigation)
    : Object(content_loading_vtable(), "ContentLoadingEventArgs", {&IID_ICoreWebView2ContentLoadingEventArgs},
             &destroy_as<ContentLoadingArgs>),
      error_page(error ? TRUE : FALSE),
      id(navigation) {}

struct NewWindowArgs : Object {
  std::wstring uri;
  // Handlers set this to take the new window over. The new-window step and engine_event() read it
  // after the raise, and it decides what they log.
  BOOL handled = FALSE;
  // The scripted new-window step leaves this TRUE; engine_event() overwrites it with what the
  // relay reports.
  BOOL user = TRUE;
  explicit NewWindowArgs(std::wstring u);
};
HRESULT STDMETHODCALLTYPE window_get_uri(void* p, LPWSTR* out) {
  *out = co_string(self<NewWindowArgs>(p)->uri);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE window_put_handled(void* p, BOOL value) {
  self<NewWindowArgs>(p)->handled = value;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE window_get_handled(void* p, BOOL* out) {
  *out = self<NewWindowArgs>(p)->handled;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE window_get_user(void* p, BOOL* out) {
  *out = self<NewWindowArgs>(p)->user;
  return S_OK;
}
const ICoreWebView2NewWindowRequestedEventArgsVtbl* new_window_vtable() {
  static const auto table = [] {
    auto t = new_vtable<ICoreWebView2NewWindowRequestedEventArgsVtbl>();
    STANDIN_SET(t, get_Uri, window_get_uri);
    STANDIN_SET(t, put_Handled, window_put_handled);
    STANDIN_SET(t, get_Handled, window_get_handled);
    STANDIN_SET(t, get_IsUserInitiated, window_get_user);
    return t;
  }();
  return &table;
}
NewWindowArgs::NewWindowArgs(std::wstring u)
    : Object(new_window_vtable(), "NewWindowRequestedEventArgs",
             {&IID_ICoreWebView2NewWindowRequestedEventArgs}, &destroy_as<NewWindowArgs>),
      uri(std::move(u)) {}

struct ProcessFailedArgs : Object {
  COREWEBVIEW2_PROCESS_FAILED_KIND failed_kind;
  COREWEBVIEW2_PROCESS_FAILED_REASON reason;
  ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND k, COREWEBVIEW2_PROCESS_FAILED_REASON r);
};
HRESULT STDMETHODCALLTYPE failed_get_kind(void* p, COREWEBVIEW2_PROCESS_FAILED_KIND* out) {
  *out = self<ProcessFailedArgs>(p)->failed_kind;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE failed_get_reason(void* p, COREWEBVIEW2_PROCESS_FAILED_REASON* out) {
  *out = self<ProcessFailedArgs>(p)->reason;
  return S_OK;
}
// A fixed non-zero code for both kinds of exit; a launcher that logs it sees 1 each time.
HRESULT STDMETHODCALLTYPE failed_get_exit_code(void*, int* out) {
  *out = 1;
  return S_OK;
}
const ICoreWebView2ProcessFailedEventArgs2Vtbl* process_failed_vtable() {
  static const auto table = [] {
    auto t = new_vtable<ICoreWebView2ProcessFailedEventArgs2Vtbl>();
    STANDIN_SET(t, get_ProcessFailedKind, failed_get_kind);
    STANDIN_SET(t, get_Reason, failed_get_reason);
    STANDIN_SET(t, get_ExitCode, failed_get_exit_code);
    return t;
  }();
  return &table;
}
ProcessFailedArgs::ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND k, COREWEBVIEW2_PROCESS_FAILED_REASON r)
    : Object(process_failed_vtable(), "ProcessFailedEventArgs",
             {&IID_ICoreWebView2ProcessFailedEventArgs, &IID_ICoreWebView2ProcessFailedEventArgs2},
             &destroy_as<ProcessFailedArgs>),
      failed_kind(k),
      reason(r) {}

// The plain IUnknown that WindowCloseRequested passes as its arguments.
struct NoArgs : Object {
  NoArgs();
};
const IUnknownVtbl* unknown_vtable() {
  // The event has no argument interface of its own, so the object offers the IUnknown methods and
  // nothing more. The name given to the constructor below is what tells it apart from other
  // objects in the logs.
  static const auto table = new_vtable<IUnknownVtbl>();
  return &table;
}
NoArgs::NoArgs() : Object(unknown_vtable(), "WindowCloseRequestedEventArgs", {}, &destroy_as<NoArgs>) {}

// What chrome.webview.postMessage sent: its JSON, and the text when it was a string.
struct WebMessageArgs : Object {
  std::wstring source;
  std::wstring json;
  // Empty when the page posted something other than a string. An empty string is a value here, so
  // a posted "" is still told apart from a posted object.
  std::optional<std::wstring> text;
  WebMessageArgs(std::wstring from, std::wstring as_json, std::optional<std::wstring> as_text);
};
HRESULT STDMETHODCALLTYPE message_get_source(void* p, LPWSTR* out) {
  *out = co_string(self<WebMessageArgs>(p)->source);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE message_get_json(void* p, LPWSTR* out) {
  *out = co_string(self<WebMessageArgs>(p)->json);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE message_try_text(void* p, LPWSTR* out) {
  const auto& text = self<WebMessageArgs>(p)->text;
  // As the runtime does: E_INVALIDARG when the message is not a string.
  if (!text) {
    *out = nullptr;
    return E_INVALIDARG;
  }
  *out = co_string(*text);
  return S_OK;
}
const ICoreWebView2WebMessageReceivedEventArgsVtbl* web_message_vtable() {
  static const auto table = [] {
    auto t = new_vtable<ICoreWebView2WebMessageReceivedEventArgsVtbl>();
    STANDIN_SET(t, get_Source, message_get_source);
    STANDIN_SET(t, get_WebMessageAsJson, message_get_json);
    STANDIN_SET(t, TryGetWebMessageAsString, message_try_text);
    return t;
  }();
  return &table;
}
WebMessageArgs::WebMessageArgs(std::wstring from, std::wstring as_json, std::optional<std::wstring> as_text)
    : Object(web_message_vtable(), "WebMessageReceivedEventArgs",
             {&IID_ICoreWebView2WebMessageReceivedEventArgs}, &destroy_as<WebMessageArgs>),
      source(std::move(from)),
      json(std::move(as_json)),
      text(std::move(as_text)) {}

// A permission the page asks for. Its state starts as DEFAULT, which makes
// the runtime ask the user (or use what the profile remembers) once every
// handler has returned.
struct PermissionArgs : Object {
  std::wstring uri;
  COREWEBVIEW2_PERMISSION_KIND permission;
  // Read back once the raise is over. If no handler writes it, the request counts as one the user
  // is asked about.
  COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
  PermissionArgs(std::wstring u, COREWEBVIEW2_PERMISSION_KIND k);
};
HRESULT STDMETHODCALLTYPE permission_get_uri(void* p, LPWSTR* out) {
  *out = co_string(self<PermissionArgs>(p)->uri);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE permission_get_kind(void* p, COREWEBVIEW2_PERMISSION_KIND* out) {
  *out = self<PermissionArgs>(p)->permission;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE permission_get_user(void*, BOOL* out) {
  *out = TRUE;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE permission_get_state(void* p, COREWEBVIEW2_PERMISSION_STATE* out) {
  *out = self<PermissionArgs>(p)->state;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE permission_put_state(void* p, COREWEBVIEW2_PERMISSION_STATE value) {
  // Nothing outside these three values may be stored, because the permission step uses the state
  // as an index into a table of three texts. A rejected value leaves the earlier state in place.
  if (value != COREWEBVIEW2_PERMISSION_STATE_DEFAULT && value != COREWEBVIEW2_PERMISSION_STATE_ALLOW &&
      value != COREWEBVIEW2_PERMISSION_STATE_DENY)
    return E_INVALIDARG;
  self<PermissionArgs>(p)->state = value;
  return S_OK;
}
const ICoreWebView2PermissionRequestedEventArgsVtbl* permission_vtable() {
  static const auto table = [] {
    auto t = new_vtable<ICoreWebView2PermissionRequestedEventArgsVtbl>();
    STANDIN_SET(t, get_Uri, permission_get_uri);
    STANDIN_SET(t, get_PermissionKind, permission_get_kind);
    STANDIN_SET(t, get_IsUserInitiated, permission_get_user);
    STANDIN_SET(t, get_State, permission_get_state);
    STANDIN_SET(t, put_State, permission_put_state);
    return t;
  }();
  return &table;
}
PermissionArgs::PermissionArgs(std::wstring u, COREWEBVIEW2_PERMISSION_KIND k)
    : Object(permission_vtable(), "PermissionRequestedEventArgs",
             {&IID_ICoreWebView2PermissionRequestedEventArgs}, &destroy_as<PermissionArgs>),
      uri(std::move(u)),
      permission(k) {}

// A download the page's content starts. Unless a handler cancels it or
// marks it handled, the runtime saves the file and shows its download UI.
struct DownloadArgs : Object {
  BOOL cancel = FALSE;
  BOOL handled = FALSE;
  // Starts as the place the runtime would suggest. A handler may replace it through
  // put_ResultFilePath, and the download step logs whatever is here after the raise.
  std::wstring path;
  explicit DownloadArgs(std::wstring result_path);
};
HRESULT STDMETHODCALLTYPE download_get_cancel(void* p, BOOL* out) {
  *out = self<DownloadArgs>(p)->cancel;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE download_put_cancel(void* p, BOOL value) {
  self<DownloadArgs>(p)->cancel = value;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE download_get_handled(void* p, BOOL* out) {
  *out = self<DownloadArgs>(p)->handled;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE download_put_handled(void* p, BOOL value) {
  self<DownloadArgs>(p)->handled = value;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE download_get_path(void* p, LPWSTR* out) {
  *out = co_string(self<DownloadArgs>(p)->path);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE download_put_path(void* p, LPCWSTR value) {
  // A null path is stored as an empty one, because building a std::wstring from a null pointer is
  // undefined.
  self<DownloadArgs>(p)->path = value ? value : L"";
  return S_OK;
}
const ICoreWebView2DownloadStartingEventArgsVtbl* download_vtable() {
  static const auto table = [] {
    auto t = new_vtable<ICoreWebView2DownloadStartingEventArgsVtbl>();
    STANDIN_SET(t, get_Cancel, download_get_cancel);
    STANDIN_SET(t, put_Cancel, download_put_cancel);
    STANDIN_SET(t, get_Handled, download_get_handled);
    STANDIN_SET(t, put_Handled, download_put_handled);
    STANDIN_SET(t, get_ResultFilePath, download_get_path);
    STANDIN_SET(t, put_ResultFilePath, download_put_path);
    return t;
  }();
  return &table;
}
DownloadArgs::DownloadArgs(std::wstring result_path)
    : Object(download_vtable(), "DownloadStartingEventArgs", {&IID_ICoreWebView2DownloadStartingEventArgs},
             &destroy_as<DownloadArgs>),
      path(std::move(result_path)) {}

struct Request : Object {
  std::wstring uri;
  explicit Request(std::wstring u);
};
HRESULT STDMETHODCALLTYPE request_get_uri(void* p, LPWSTR* out) {
  *out = co_string(self<Request>(p)->uri);
  return S_OK;
}
// Requests are modelled as plain GETs, which is also why get_Content below reports no body.
HRESULT STDMETHODCALLTYPE request_get_method(void*, LPWSTR* out) {
  *out = co_string(L"GET");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE request_get_content(void*, IStream** out) {
  *out = nullptr;
  return S_OK;
}
const ICoreWebView2WebResourceRequestVtbl* request_vtable() {
  static const auto table = [] {
    auto t = new_vtable<ICoreWebView2WebResourceRequestVtbl>();
    STANDIN_SET(t, get_Uri, request_get_uri);
    STANDIN_SET(t, get_Method, request_get_method);
    STANDIN_SET(t, get_Content, request_get_content);
    return t;
  }();
  return &table;
}
Request::Request(std::wstring u)
    : Object(request_vtable(), "WebResourceRequest", {&IID_ICoreWebView2WebResourceRequest},
             &destroy_as<Request>),
      uri(std::move(u)) {}

struct Response : Object {
  // The body as the launcher's stream. It is not read when the response is made, but by request()
  // or engine_answer() after the handlers have returned, so the Ref has to keep it alive until
  // then.
  Ref content;
  int status;
  std::wstring reason;
  // Raw header text as passed to CreateWebResourceResponse, one "Name: value" per line. request()
  // looks for the content type in it, and engine_answer() takes it apart for the relay.
  std::wstring headers;
  Response(IStream* stream, int code, std::wstring phrase, std::wstring header_text);
};
HRESULT STDMETHODCALLTYPE response_get_content(void* p, IStream** out) {
  auto* r = self<Response>(p);
  *out = r->content.get<IStream>();
  // A getter hands its caller a reference to release. The stream is the launcher's own COM object,
  // so it is counted through its vtable; it may be null for a response without a body.
  if (*out) (*out)->lpVtbl->AddRef(*out);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE response_get_status(void* p, int* out) {
  *out = self<Response>(p)->status;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE response_get_reason(void* p, LPWSTR* out) {
  *out = co_string(self<Response>(p)->reason);
  return S_OK;
}
const ICoreWebView2WebResourceResponseVtbl* response_vtable() {
  static const auto table = [] {
    auto t = new_vtable<ICoreWebView2WebResourceResponseVtbl>();
    STANDIN_SET(t, get_Content, response_get_content);
    STANDIN_SET(t, get_StatusCode, response_get_status);
    STANDIN_SET(t, get_ReasonPhrase, response_get_reason);
    return t;
  }();
  return &table;
}
Response::Response(IStream* stream, int code, std::wstring phrase, std::wstring header_text)
    : Object(response_vtable(), "WebResourceResponse", {&IID_ICoreWebView2WebResourceResponse},
             &destroy_as<Response>),
      content(stream),
      status(code),
      reason(std::move(phrase)),
      headers(std::move(header_text)) {}

struct RequestArgs : Object {
  Ref request;
  // Null until a handler puts a response. A null here after the raise means nobody answered, and
  // the request goes where the network would take it.
  Ref response;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
  RequestArgs(std::wstring uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT c);
};
HRESULT STDMETHODCALLTYPE args_get_request(void* p, ICoreWebView2WebResourceRequest** out) {
  *out = self<RequestArgs>(p)->request.get<ICoreWebView2WebResourceRequest>();
  add_ref(*out);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE args_get_response(void* p, ICoreWebView2WebResourceResponse** out) {
  *out = self<RequestArgs>(p)->response.get<ICoreWebView2WebResourceResponse>();
  // Null is a normal result before a handler has answered, whereas the request in the getter above
  // exists from construction on and needs no test.
  if (*out) add_ref(*out);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE args_put_response(void* p, ICoreWebView2WebResourceResponse* response) {
  auto* args = self<RequestArgs>(p);
  // The responses are later cast to Response without a further check, so an object of another make
  // must not get in. An object of this type is recognised by its get_StatusCode slot, which points
  // to the function defined above. A null response passes and withdraws an earlier answer.
  if (response &&
      response->lpVtbl->get_StatusCode != reinterpret_cast<decltype(response->lpVtbl->get_StatusCode)>(
                                              reinterpret_cast<void*>(&response_get_status))) {
    log("fault: a response not made by CreateWebResourceResponse was put");
    return E_INVALIDARG;
  }
  args->response = Ref(response);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE args_get_context(void* p, COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) {
  *out = self<RequestArgs>(p)->context;
  return S_OK;
}
const ICoreWebView2WebResourceRequestedEventArgsVtbl* request_args_vtable() {
  static const auto table = [] {
    auto t = new_vtable<ICoreWebView2WebResourceRequestedEventArgsVtbl>();
    STANDIN_SET(t, get_Request, args_get_request);
    STANDIN_SET(t, get_Response, args_get_response);
    STANDIN_SET(t, put_Response, args_put_response);
    STANDIN_SET(t, get_ResourceContext, args_get_context);
    return t;
  }();
  return &table;
}
RequestArgs::RequestArgs(std::wstring uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT c)
    : Object(request_args_vtable(), "WebResourceRequestedEventArgs",
             {&IID_ICoreWebView2WebResourceRequestedEventArgs}, &destroy_as<RequestArgs>),
      context(c) {
  auto* made = new Request(std::move(uri));
  request = Ref(made);
  // The Ref holds a reference of its own, so the one from `new` is given up at once and the
  // request lives exactly as long as its holders need it. The same three lines recur wherever an
  // object owns another.
  release(made);
}

struct Settings : Object {
  // get/put pairs of ICoreWebView2Settings, in vtable order.
  BOOL values[9] = {TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE};
  Settings();
};
// One getter and one setter per index instead of eighteen written out by hand. The nine switches
// are stored and read back but have no effect on the simulated page.
template <int N>
HRESULT STDMETHODCALLTYPE setting_get(void* p, BOOL* out) {
  *out = self<Settings>(p)->values[N];
  return S_OK;
}
template <int N>
HRESULT STDMETHODCALLTYPE setting_put(void* p, BOOL value) {
  self<Settings>(p)->values[N] = value;
  return S_OK;
}
template <int... N>
void set_settings(ICoreWebView2SettingsVtbl& table, std::integer_sequence<int, N...>) {
  // The table is treated as a plain array of pointers. Slots 0 to 2 are IUnknown, then each
  // property takes a getter and a setter: N = 0 fills slots 3 and 4, N = 8 fills slots 19 and 20.
  void** slots = reinterpret_cast<void**>(&table);
  ((slots[3 + 2 * N] = reinterpret_cast<void*>(&setting_get<N>)), ...);
  ((slots[4 + 2 * N] = reinterpret_cast<void*>(&setting_put<N>)), ...);
}
const ICoreWebView2SettingsVtbl* settings_vtable() {
  static const auto table = [] {
    auto t = new_vtable<ICoreWebView2SettingsVtbl>();
    // Guards the slot arithmetic: 3 + 2 * 9 = 21 entries, so slot 20 is the last. If the interface
    // had another size, the writes could run past the table or leave gaps, and this stops the
    // build instead.
    static_assert(sizeof(t) / sizeof(void*) == 3 + 2 * 9);
    set_settings(t, std::make_integer_sequence<int, 9>());
    return t;
  }();
  return &table;
}
Settings::Settings()
    : Object(settings_vtable(), "Settings", {&IID_ICoreWebView2Settings}, &destroy_as<Settings>) {}

// ---------------------------------------------------------------- the runtime

struct Filter {
  std::wstring uri;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
  // A bit mask of where requests may come from (documents, shared workers, service workers). A
  // filter covers a request when the masks share a bit.
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds;
};

struct Environment : Object {
  int number;
  // Goes false once, when the browser process exits, and never back. From then on this environment
  // refuses new controllers, so the launcher has to create another environment.
  bool browser_alive = true;
  std::wstring data_folder;  // the user data folder the launcher asked for
  Environment(int n);
};

struct WebView : Object {
  Ref environment;
  HWND parent;
  int number;
  // Set by close_controller(). Any reference the launcher still holds stays valid memory, but
  // methods that go through usable() then log a fault and fail.
  bool closed = false;
  bool dead = false;  // its browser process has gone
  Ref settings;
  std::wstring source = L"about:blank";
  // Taken from the first https page that gets as far as its request, and then kept. Later commits
  // outside it are logged as the page being replaced, and the probe step builds its URLs from it.
  std::wstring own_origin;  // scheme://host of the first page it was sent to
  // Also moved on by a scripted renderer exit, so a document that died and the one loaded after it
  // never share a number.
  int document = 0;         // documents committed so far
  // True from an accepted NavigationStarting until the commit. While it is true,
  // send_to_document() holds scripts and messages back for the next document.
  bool navigating = false;
  // The latest navigation. A commit that carries an older number was overtaken and is dropped in
  // navigate().
  UINT64 navigation_id = 0;
  std::vector<std::wstring> document_scripts;
  std::vector<std::wstring> for_next_document;  // ExecuteScript/PostWebMessage during a navigation
  std::vector<Filter> filters;
  COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL memory_level = COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL;
  Subscriptions navigation_starting, content_loading, message_received, resource_requested, new_window,
      close_requested, process_failed, permission_requested, download_starting, other;
  WebView(Environment* env, HWND window, int n);

  // The guard methods call before they act on the page. A closed view is reported as a fault,
  // since calling it is misuse; a dead one merely fails, because the launcher may not yet know
  // that its browser process has gone. Callers turn false into kInvalidState.
  bool usable(const char* method) {
    if (closed) {
      log(std::string("fault: ") + method + " on a web view whose controller was closed");
      return false;
    }
    return !dead;
  }
  // Drops the launcher's callbacks. They often refer back to the object that owns the web view,
  // and holding on to them after Close could keep both sides alive in a circle.
  void clear_subscriptions() {
    for (auto* list :
         {&navigation_starting, &content_loading, &message_received, &resource_requested, &new_window,
          &close_requested, &process_failed, &permission_requested, &download_starting, &other})
      list->handlers.clear();
  }
};

struct Controller : Object {
  // The controller owns its web view, and both hold a reference to the environment. The
  // environment refers to neither, so the references form no circle.
  Ref web_view;
  Ref environment;
  HWND parent;
  int number;
  bool closed = false;
  // Kept only as a value: drawing is not affected. view_visible() reads it so that the
  // memory-target log can say whether the view was hidden at that moment.
  BOOL visible = TRUE;
  RECT bounds{};
  BOOL allow_external_drop = TRUE;
  Controller(Environment* env, HWND window, int n);
};

// Live controllers, for the parent-window watch.
std::vector<Controller*>& controllers() {
  // Plain pointers without a reference, so that this list does not hide a controller the launcher
  // forgot to release. close_controller() takes the entry out.
  static auto* list = new std::vector<Controller*>();
  return *list;
}

struct PendingController {
  HWND parent;
  Ref environment;
  Ref handler;
  // Makes the two ways of ending a creation exclusive. The posted task and the parent window's
  // watch share this object, and whichever comes second sees true and leaves the handler alone.
  bool done = false;
};
std::vector<std::shared_ptr<PendingController>>& pending_controllers() {
  static auto* list = new std::vector<std::shared_ptr<PendingController>>();
  return *list;
}

int environments_made = 0;
int controllers_made = 0;
// Set by load_finished() and cleared when that view's controller closes, so after a new
// environment has loaded its page the steps carry on there.
WebView* current_view = nullptr;  // the web view the steps act on
WebView* engine_view = nullptr;   // the web view Chromium's page belongs to (see "the engine")
bool engine_used(WebView* view);

// Whether the controller of `view` lets files dropped on the window reach
// the page (AllowExternalDrop, on unless the launcher turns it off).
bool drop_allowed(WebView* view) {
  // Compared as Object pointers, the type the Ref gives back. The list contains open controllers
  // only; for a view that is no longer in it this answers with the default, on, while
  // view_visible() answers hidden.
  for (Controller* controller : controllers())
    if (controller->web_view.get<Object>() == view) return controller->allow_external_drop != FALSE;
  return true;
}

// Whether the controller of `view` shows it (IsVisible).
bool view_visible(WebView* view) {
  for (Controller* controller : controllers())
    if (controller->web_view.get<Object>() == view) return controller->visible != FALSE;
  return false;
}

void complete_controller(const std::shared_ptr<PendingController>& pending, HRESULT result,
                         Controller* made) {
  // Set before the handler runs, because the handler may destroy the parent window. That leads
  // straight into parent_watch(), which must not complete the same creation a second time.
  pending->done = true;
  auto* handler = pending->handler.get<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>();
  InHandler inside;
  // `made` is null whenever the result is a failure; on success the handler has to take its own
  // reference if it wants to keep the controller.
  handler->lpVtbl->Invoke(handler, result, reinterpret_cast<ICoreWebView2Controller*>(made));
}

void close_controller(Controller* controller, bool by_launcher);

// The parent window's watch: E_ABORT for creations still pending and a
// fault for controllers still open when it is destroyed.
LRESULT CALLBACK parent_watch(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  if (message == WM_DESTROY) {
    // A copy is walked because the handlers called below may start or end other creations and so
    // change the list. The handlers run inside WM_DESTROY, that is, before DestroyWindow returns
    // to the launcher.
    auto pending = pending_controllers();
    for (const auto& creation : pending) {
      if (creation->parent != window || creation->done) continue;
      log("controller creation aborted: parent window destroyed (E_ABORT)");
      complete_controller(creation, E_ABORT, nullptr);
    }
    std::erase_if(pending_controllers(), [](const auto& creation) { return creation->done; });
    // Copied as well: close_controller() erases the controller from the list being walked.
    for (Controller* controller : std::vector<Controller*>(controllers())) {
      if (controller->parent != window || controller->closed) continue;
      log("fault: parent window destroyed before Close() of controller " +
          std::to_string(controller->number));
      // Passing false leaves out the line that says the launcher closed the controller, so the log
      // shows just the fault.
      close_controller(controller, false);
    }
  }
  // WM_NCDESTROY is the last message a window gets, and a subclass has to be removed before the
  // window is gone. Doing it at WM_DESTROY would be too early, as later messages still pass
  // through here.
  if (message == WM_NCDESTROY) RemoveWindowSubclass(window, parent_watch, 1);
  return DefSubclassProc(window, message, wparam, lparam);
}

void run_next_step();
void load_finished(WebView* view);

// Asks the WebResourceRequested handlers for `uri`; "answered <status> …"
// or where the request went instead.
std::string request(WebView* view, const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kind, std::string* body = nullptr) {
  std::wstring bare = uri.substr(0, uri.find(L'#'));
  const bool covered = std::any_of(view->filters.begin(), view->filters.end(), [&](const Filter& filter) {
    return (filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.context == context) &&
           (filter.kinds & kind) != 0 && wildcard_match(filter.uri, bare);
  });
  // Handlers hear only of requests that some filter covers, so a subscription without a filter
  // changes nothing here.
  if (!covered || view->resource_requested.handlers.empty()) return unanswered_outcome(uri);
  auto* args = new RequestArgs(bare, context);
  Ref hold(args);
  release(args);
  raise<ICoreWebView2WebResourceRequestedEventHandler>(
      view->resource_requested, reinterpret_cast<ICoreWebView2*>(view),
      reinterpret_cast<ICoreWebView2WebResourceRequestedEventArgs*>(args));
  if (!args->response) return unanswered_outcome(uri);
  auto* response = args->response.get<Object>();
  // Sound because args_put_response() lets only objects of this type in.
  auto* r = static_cast<Response*>(response);
  std::string content;
  if (auto* stream = r->content.get<IStream>()) {
    char buffer[4096];
    ULONG got = 0;
    // The end of the stream shows as a successful read of 0 bytes, so both conditions are needed;
    // a read error also ends the loop and keeps what has arrived. Reading starts at the stream's
    // current position.
    while (SUCCEEDED(stream->lpVtbl->Read(stream, buffer, sizeof buffer, &got)) && got > 0)
      content.append(buffer, got);
  }
  std::string type;
  const std::string headers = narrow(r->headers);
  // The name and the space are 14 characters. For "Content-Type: text/html\r\n" the line ends at
  // 23, and 23 - 0 - 14 = 9 gives "text/html". If it is the last line without an end, the length
  // becomes huge and substr stops at the end of the text.
  if (const auto at = headers.find("Content-Type: "); at != std::string::npos)
    type = headers.substr(at + 14, headers.find_first_of("\r\n", at) - at - 14);
  if (body) *body = content;
  return "answered " + std::to_string(r->status) + " " + type + " " + std::to_string(content.size()) +
         " bytes";
}

// A top-level navigation the way the engine runs it: NavigationStarting,
// the document's request, the commit (ContentLoading), then whatever was
// sent for the new document.
void navigate(WebView* view, std::wstring uri, bool user) {
  // Captured by both tasks below. The launcher may release the view before they run, and the plain
  // pointer beside it is valid only because of this reference.
  Ref hold(view);
  post([hold, view, uri = std::move(uri), user] {
    // Close() or a browser exit may have come between the call and this task; the navigation then
    // ends without an event.
    if (view->closed || view->dead) return;
    // Numbered when the navigation starts, not when it is asked for. This also makes an earlier
    // navigation that has not committed yet out of date.
    const UINT64 id = ++view->navigation_id;
    auto* args = new NavigationStartingArgs(uri, user, id);
    Ref args_hold(args);
    release(args);
    raise<ICoreWebView2NavigationStartingEventHandler>(
        view->navigation_starting, reinterpret_cast<ICoreWebView2*>(view),
        reinterpret_cast<ICoreWebView2NavigationStartingEventArgs*>(args));
    if (args->cancel) {
      log("navigation cancelled " + narrow(uri));
      // A cancelled navigation counts as finished, with the old document still in place. Without
      // this a test whose link is refused would wait for ever for its next step.
      load_finished(view);
      return;
    }
    view->navigating = true;
    // The commit is a task of its own, so messages queued in between are handled while
    // `navigating` is true, as they are during a real load.
    post([hold, view, uri, id] {
      // Two Navigate calls in a row show why the number is compared: both start, as 1 and 2,
      // before the first commit runs. That commit finds navigation_id at 2 and gives way, so only
      // the second page appears.
      if (view->closed || view->dead || id != view->navigation_id) return;
      if (view->own_origin.empty() && uri.starts_with(L"https://")) {
        view->own_origin = uri.substr(0, uri.find(L'/', 8));
      }
      const std::string outcome = request(view, uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT,
                                          COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT);
      // The simulation loads nothing from a network, so "network", "loopback" and "not resolved"
      // all end on the error page.
      const bool error_page = !outcome.starts_with("answered") && outcome != "file opened";
      view->source = uri;
      // Source, flag and count are brought up to date before ContentLoading is raised, so a
      // handler that reads the source or runs a script from there deals with the new document, not
      // the old one.
      view->navigating = false;
      ++view->document;
      log("document " + std::to_string(view->document) + " " + narrow(uri) + ": " + outcome);
      // A test can look for this line to tell that the launcher let its page be navigated away.
      // Nothing is said until an origin is known.
      if (!view->own_origin.empty() && !uri.starts_with(view->own_origin))
        log("page replaced by " + narrow(uri));
      auto* loading = new ContentLoadingArgs(error_page, id);
      Ref loading_hold(loading);
      release(loading);
      raise<ICoreWebView2ContentLoadingEventHandler>(
          view->content_loading, reinterpret_cast<ICoreWebView2*>(view),
          reinterpret_cast<ICoreWebView2ContentLoadingEventArgs*>(loading));
      // The added scripts are only counted, not run; a test can tell from the number whether they
      // were registered before this document.
      log("document " + std::to_string(view->document) + " runs " +
          std::to_string(view->document_scripts.size()) + " added scripts");
      // The exchange empties the list as it hands it over, so nothing reaches a second document.
      // At most 60 characters of each entry are logged.
      for (const auto& sent : std::exchange(view->for_next_document, {}))
        log("document " + std::to_string(view->document) + " received " + narrow(sent.substr(0, 60)));
      load_finished(view);
    });
  });
}

void load_finished(WebView* view) {
  // Done for each finished load, even when no step is waiting, so that later steps act on the view
  // that loaded last.
  current_view = view;
  if (!script().waiting_for_load) return;
  // Cleared before the next step is posted, so one load starts one step. Steps that need another
  // page set it again themselves.
  script().waiting_for_load = false;
  // "loaded" is one more moment that CORVANE_STANDIN_CLOSE_AT may name; it is reached when a load
  // that the steps were waiting for has finished.
  close_if_asked(L"loaded", view->parent);
  post(run_next_step);
}

void send_to_document(WebView* view, std::wstring text) {
  // Held text is logged by navigate() when the next document commits. If that navigation never
  // commits, it stays in the list for the one after.
  if (view->navigating) {
    view->for_next_document.push_back(std::move(text));
    return;
  }
  Ref hold(view);
  const int document = view->document;
  post([hold, view, document, text = std::move(text)] {
    if (view->closed || view->dead) return;
    if (view->document != document) {
      log("document " + std::to_string(view->document) + " received " + narrow(text.substr(0, 60)));
      return;
    }
    log("document " + std::to_string(document) + " received " + narrow(text.substr(0, 60)));
  });
}

void close_controller(Controller* controller, bool by_launcher) {
  // Makes a second Close harmless, and also a Close that comes after parent_watch() has already
  // closed the controller.
  if (controller->closed) return;
  controller->closed = true;
  if (by_launcher)
    log("controller " + std::to_string(controller->number) + " closed, parent window " +
        (IsWindow(controller->parent) ? "alive" : "gone"));
  auto* view = controller->web_view.get<Object>();
  auto* web_view = static_cast<WebView*>(view);
  // Set before anything else is undone, so that tasks already queued for this view find it closed
  // and return.
  web_view->closed = true;
  web_view->clear_subscriptions();
  // The steps hold this pointer without a reference, so it has to go with the view. Later steps
  // then find no web view, apart from "close", which looks for the window itself.
  if (current_view == web_view) current_view = nullptr;
  if (engine_used(web_view)) {
    engine::send({{"op", "close"}});
    // Events that still arrive from the relay are dropped by engine_event() from now on, since no
    // view owns the page any more.
    engine_view = nullptr;
  }
  // Only the list entry goes. The object itself lives until the launcher releases it, and shows up
  // at process end if it never does.
  std::erase(controllers(), controller);
}

// A permission kind by the name a test gives it.
std::optional<COREWEBVIEW2_PERMISSION_KIND> permission_kind(std::wstring_view name) {
  static const std::pair<const wchar_t*, COREWEBVIEW2_PERMISSION_KIND> kKinds[] = {
      {L"microphone", COREWEBVIEW2_PERMISSION_KIND_MICROPHONE},
      {L"camera", COREWEBVIEW2_PERMISSION_KIND_CAMERA},
      {L"geolocation", COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION},
      {L"notifications", COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS},
      {L"other-sensors", COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS},
      {L"clipboard-read", COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ},
      {L"multiple-automatic-downloads", COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS},
      {L"file-read-write", COREWEBVIEW2_PERMISSION_KIND_FILE_READ_WRITE},
      {L"autoplay", COREWEBVIEW2_PERMISSION_KIND_AUTOPLAY},
      {L"local-fonts", COREWEBVIEW2_PERMISSION_KIND_LOCAL_FONTS},
      {L"midi-sysex", COREWEBVIEW2_PERMISSION_KIND_MIDI_SYSTEM_EXCLUSIVE_MESSAGES},
      {L"window-management", COREWEBVIEW2_PERMISSION_KIND_WINDOW_MANAGEMENT},
      {L"unknown", COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION},
  };
  for (const auto& [known, kind] : kKinds)
    if (name == known) return kind;
  // The permission step reports a name that is not in the table as a fault and goes on with the
  // next step.
  return std::nullopt;
}

// The steps a test asked for, run one at a time once a page has loaded.
void run_next_step() {
  if (script().steps.empty()) return;
  const std::wstring step = script().steps.front();
  // Taken off before it runs, so a step that brings about a page load cannot be run twice.
  script().steps.pop_front();
  const auto equals = step.find(L'=');
  const std::wstring name = step.substr(0, equals);
  const std::wstring value = equals == std::wstring::npos ? L"" : step.substr(equals + 1);
  log("step " + narrow(step));
  WebView* view = current_view;
  // Every branch below has to choose how the steps go on: this one waits for a page to finish
  // loading, next_now queues the next step at once. A branch that chose neither would end the run,
  // as "close" does on purpose.
  auto next_after_load = [] { script().waiting_for_load = true; };
  auto next_now = [] { post(run_next_step); };

  if (name == L"close") {
    // Works without a web view too, for example after the launcher has closed its controller; the
    // window is then looked up on this thread.
    HWND window = view ? view->parent : thread_window();
    log(std::string("close: window ") + (window && IsWindow(window) ? "alive" : "gone"));
    if (window && IsWindow(window)) PostMessageW(window, WM_CLOSE, 0, 0);
    return;
  }
  if (!view) {
    log("step " + narrow(step) + " has no web view");
    return;
  }
  Ref hold(view);
  if (name == L"renderer-exit") {
    log("renderer exited in document " + std::to_string(view->document));
    // Moves on without a commit: if document 1 dies, the count becomes 2 and the page loaded after
    // a reload is document 3.
    ++view->document;
    // The next step runs only when the launcher has brought a page back, for instance by calling
    // Reload in its handler. If it does not, the remaining steps never run.
    next_after_load();
    auto* args = new ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                                       COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
    raise<ICoreWebView2ProcessFailedEventHandler>(
        view->process_failed, reinterpret_cast<ICoreWebView2*>(view),
        reinterpret_cast<ICoreWebView2ProcessFailedEventArgs*>(args));
    release(args);
  } else if (name == L"browser-exit") {
    log("browser process exited");
    // The environment dies with the view, so trying again on the same environment fails. The next
    // step waits until a page has loaded, which takes a new environment and controller.
    static_cast<Environment*>(view->environment.get<Object>())->browser_alive = false;
    next_after_load();
    auto* args = new ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                                       COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED);
    // Set before the event is raised, so that a handler that calls Navigate or Reload on this view
    // already gets kInvalidState.
    view->dead = true;
    raise<ICoreWebView2ProcessFailedEventHandler>(
        view->process_failed, reinterpret_cast<ICoreWebView2*>(view),
        reinterpret_cast<ICoreWebView2ProcessFailedEventArgs*>(args));
    release(args);
  } else if (name == L"minimise" || name == L"restore" || name == L"hide" || name == L"show") {
    // What the user or the taskbar does to the launcher's window.
    const int command = name == L"minimise"  ? SW_MINIMIZE
                        : name == L"restore" ? SW_RESTORE
                        : name == L"hide"    ? SW_HIDE
                                             : SW_SHOW;
    // Window messages caused by this reach the launcher before ShowWindow returns, so the state
    // logged next already includes its reaction to them.
    ShowWindow(view->parent, command);
    log("window " + std::string(IsIconic(view->parent)          ? "minimised"
                                : IsWindowVisible(view->parent) ? "shown"
                                                                : "hidden"));
    next_now();
  } else if (name == L"drop") {
    if (!drop_allowed(view)) {
      log("drop refused: AllowExternalDrop is off");
      // A refused drop loads nothing, so waiting for a page here would stall the steps.
      next_now();
    } else {
      // The engine opens a dropped file in place of the page.
      next_after_load();
      navigate(view, L"file:///C:/users/Public/Documents/dropped.txt", true);
    }
  } else if (name == L"link") {
    next_after_load();
    navigate(view, value, true);
  } else if (name == L"script-navigation") {
    next_after_load();
    // The same navigation as a link, but not started by the user; a handler sees the difference in
    // get_IsUserInitiated.
    navigate(view, value, false);
  } else if (name == L"new-window") {
    auto* args = new NewWindowArgs(value);
    raise<ICoreWebView2NewWindowRequestedEventHandler>(
        view->new_window, reinterpret_cast<ICoreWebView2*>(view),
        reinterpret_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args));
    // Logged after the raise, since the handlers decide it, and before the release, since it is
    // read from the arguments.
    log("new window " + narrow(value) + (args->handled ? ": handled" : ": opened"));
    release(args);
    next_now();
  } else if (name == L"window-close") {
    auto* args = new NoArgs();
    log("window.close() raised to " + std::to_string(view->close_requested.handlers.size()) + " handlers");
    raise<ICoreWebView2WindowCloseRequestedEventHandler>(
        view->close_requested, reinterpret_cast<ICoreWebView2*>(view), reinterpret_cast<IUnknown*>(args));
    release(args);
    next_now();
  } else if (name == L"permission") {
    // Raised as the runtime raises it for a page's request: every handler
    // sees it, and the state they leave decides (DEFAULT: the user is asked).
    const std::optional<COREWEBVIEW2_PERMISSION_KIND> kind = permission_kind(value);
    if (!kind) {
      log("fault: unknown permission " + narrow(value));
    } else {
      auto* args = new PermissionArgs(view->source, *kind);
      raise<ICoreWebView2PermissionRequestedEventHandler>(
          view->permission_requested, reinterpret_cast<ICoreWebView2*>(view),
          reinterpret_cast<ICoreWebView2PermissionRequestedEventArgs*>(args));
      // Indexed by the state, whose values are DEFAULT 0, ALLOW 1 and DENY 2. The order of the
      // texts has to follow that enumeration.
      static const char* const kStates[] = {"the user is asked", "allowed", "denied"};
      log("permission " + narrow(value) + " raised to " +
          std::to_string(view->permission_requested.handlers.size()) + " handlers: " + kStates[args->state]);
      release(args);
    }
    next_now();
  } else if (name == L"download") {
    auto* args = new DownloadArgs(L"C:\\users\\Public\\Downloads\\" + value.substr(value.rfind(L'/') + 1));
    raise<ICoreWebView2DownloadStartingEventHandler>(
        view->download_starting, reinterpret_cast<ICoreWebView2*>(view),
        reinterpret_cast<ICoreWebView2DownloadStartingEventArgs*>(args));
    log("download " + narrow(value) + " raised to " +
        std::to_string(view->download_starting.handlers.size()) +
        " handlers: " + (args->cancel ? "cancelled" : "saved to " + narrow(args->path)) +
        (args->handled ? ", no download UI" : ", download UI shown"));
    release(args);
    next_now();
  } else if (name == L"probe") {
    const std::wstring origin = view->own_origin;
    const std::wstring host = host_of(origin);
    struct Probe {
      std::wstring uri;
      COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kind;
      const char* label;
    };
    const Probe probes[] = {
        {origin + L"/probe/script.js", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT,
         COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT, "document"},
        {origin + L"/probe/shared-worker.js", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT,
         COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SHARED_WORKER, "shared worker"},
        {origin + L"/probe/service-worker.js", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT,
         COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SERVICE_WORKER, "service worker"},
        {L"wss://" + host + L"/probe/socket", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_WEBSOCKET,
         COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT, "websocket"},
        {L"https://" + host + L"./probe/trailing-dot", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH,
         COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT, "trailing dot"},
        {L"https://" + host + L":8443/probe/other-port", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH,
         COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT, "other port"},
    };
    // These requests are made directly, without a navigation, so the handlers are called inside
    // this step and the page stays as it is.
    for (const auto& probe : probes)
      log(std::string("probe ") + probe.label + " " + narrow(probe.uri) + ": " +
          request(view, probe.uri, probe.context, probe.kind));
    next_now();
  } else {
    log("fault: unknown step " + narrow(step));
    next_now();
  }
}

// ---------------------------------------------------------------- the engine
//
// With a relay named (CORVANE_STANDIN_RELAY), Chromium does the web view's
// work: the calls below go to it, and what it reports comes back as the
// WebView2 events the runtime raises for the same things. A paused request
// for the top-level document raises NavigationStarting (a cancel fails the
// request, so the current document stays); a request a filter covers is
// answered by the WebResourceRequested handlers, whose response stream is
// read to its end as the runtime reads it; a committed top-level document
// raises ContentLoading.

COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_of(const std::string& type) {
  // The resource type names of the DevTools protocol, placed so that each index equals the
  // matching WebView2 context: "Document" is 1, "Script" is 6, "WebSocket" is 11. Adding or moving
  // a name shifts the meaning of those after it.
  static const char* const kTypes[] = {"",         "Document",       "Stylesheet",  "Image",
                                       "Media",    "Font",           "Script",      "XHR",
                                       "Fetch",    "TextTrack",      "EventSource", "WebSocket",
                                       "Manifest", "SignedExchange", "Ping",        "CSPViolationReport"};
  // Starts at 1 because context 0 means "all": it belongs in a filter and is never the type of one
  // request. A name not in the table becomes OTHER.
  for (int i = 1; i < static_cast<int>(std::size(kTypes)); ++i)
    if (type == kTypes[i]) return static_cast<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(i);
  return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER;
}

// The handlers' answer to a request the filters cover, as the relay's
// "fulfill" operation; nothing when no handler answered.
std::optional<engine::Json> engine_answer(WebView* view, const std::wstring& uri,
                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  const std::wstring bare = uri.substr(0, uri.find(L'#'));
  // The same test as in request(), except that the source kind is fixed to documents, so a filter
  // for workers alone does not cover a request that comes from the relay.
  const bool covered = std::any_of(view->filters.begin(), view->filters.end(), [&](const Filter& filter) {
    return (filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.context == context) &&
           (filter.kinds & COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT) != 0 &&
           wildcard_match(filter.uri, bare);
  });
  if (!covered || view->resource_requested.handlers.empty()) return std::nullopt;
  auto* args = new RequestArgs(bare, context);
  Ref hold(args);
  release(args);
  raise<ICoreWebView2WebResourceRequestedEventHandler>(
      view->resource_requested, reinterpret_cast<ICoreWebView2*>(view),
      reinterpret_cast<ICoreWebView2WebResourceRequestedEventArgs*>(args));
  if (!args->response) return std::nullopt;
  auto* r = static_cast<Response*>(args->response.get<Object>());
  std::string content;
  // A response without a stream is answered with an empty body. The loop ends at a read of 0 bytes
  // or at a failed one.
  if (auto* stream = r->content.get<IStream>()) {
    char buffer[65536];
    ULONG got = 0;
    while (SUCCEEDED(stream->lpVtbl->Read(stream, buffer, sizeof buffer, &got)) && got > 0)
      content.append(buffer, got);
  }
  engine::Json headers = engine::Json::array();
  // Turns the header text into name and value pairs. "Content-Type: text/html\r\nCache-Control:
  // no-store" is cut at "\n", loses the "\r", and becomes ["Content-Type", "text/html"] and
  // ["Cache-Control", "no-store"].
  for (const auto& line : split(r->headers, L'\n')) {
    std::wstring text = line;
    if (!text.empty() && text.back() == L'\r') text.pop_back();
    const auto colon = text.find(L':');
    // Skips lines that are not headers, among them the empty one left after a final line break.
    if (colon == std::wstring::npos) continue;
    std::wstring value = text.substr(colon + 1);
    // Takes off the spaces after the colon. For a value of nothing but spaces the search gives
    // npos, and the erase leaves it empty.
    value.erase(0, value.find_first_not_of(L' '));
    headers.push_back({narrow(text.substr(0, colon)), narrow(value)});
  }
  log("answered " + narrow(bare) + ": " + std::to_string(r->status) + ", " + std::to_string(content.size()) +
      " bytes");
  // Only the keys that differ from the default answer; engine_request() adds the operation and the
  // request id. The body is base64 because JSON strings must be valid UTF-8, which an image or
  // font is not.
  return engine::Json{{"action", "fulfill"},
                      {"status", r->status},
                      {"reason", narrow(r->reason)},
                      {"headers", headers},
                      {"body", engine::base64(content)}};
}

void engine_request(WebView* view, const engine::Json& event) {
  const std::wstring uri = widen(event.value("url", std::string()));
  // Chromium holds the request until it is answered, so each path through this function sends
  // exactly one answer. "continue" is the default and lets the request go its own way.
  engine::Json answer{
      {"op", "answer"}, {"request", event.value("request", std::string())}, {"action", "continue"}};
  if (event.value("main", false)) {
    // Only the top-level document starts a navigation. The number is kept on the view, and the
    // "loading" event that follows passes it on to ContentLoading.
    const UINT64 id = ++view->navigation_id;
    auto* args = new NavigationStartingArgs(uri, event.value("user", false), id);
    Ref args_hold(args);
    release(args);
    raise<ICoreWebView2NavigationStartingEventHandler>(
        view->navigation_starting, reinterpret_cast<ICoreWebView2*>(view),
        reinterpret_cast<ICoreWebView2NavigationStartingEventArgs*>(args));
    if (args->cancel) {
      log("navigation cancelled " + narrow(uri));
      // Failing the request makes Chromium abandon the navigation. The resource handlers are not
      // asked for a page that will not be shown.
      answer["action"] = "fail";
      engine::send(std::move(answer));
      return;
    }
    view->navigating = true;
  }
  if (auto fulfilled = engine_answer(view, uri, context_of(event.value("type", std::string())))) {
    // update() overwrites "action" with "fulfill" and adds status, headers and body, while "op"
    // and "request" stay, so the relay can still match the answer to its request.
    answer.update(*fulfilled);
  } else if (event.value("main", false)) {
    // Logged for the main document alone; other unanswered requests go on without a line. The
    // outcome is worked out from the URL, before Chromium has tried it.
    log("document " + narrow(uri) + ": " + unanswered_outcome(uri));
  }
  engine::send(std::move(answer));
}

void engine_event(const engine::Json& event) {
  WebView* view = engine_view;
  // Events may still be on their way when the view is closed or its browser has gone; they are
  // dropped here, since no handler may hear of them.
  if (!view || view->closed || view->dead) return;
  // A handler may close the controller and release its last reference while the event is being
  // raised; this keeps the view alive until the function returns.
  Ref hold(view);
  const std::string kind = event.value("event", std::string());
  if (kind == "request") {
    engine_request(view, event);
  } else if (kind == "loading") {
    const bool error = event.value("error", false);
    view->source = widen(event.value("url", std::string()));
    // View state is updated before the raise, as in navigate(), so that handlers see the committed
    // page.
    view->navigating = false;
    ++view->document;
    log("document " + std::to_string(view->document) + " " + narrow(view->source) +
        (error ? " (error page)" : ""));
    auto* loading = new ContentLoadingArgs(error, view->navigation_id);
    raise<ICoreWebView2ContentLoadingEventHandler>(
        view->content_loading, reinterpret_cast<ICoreWebView2*>(view),
        reinterpret_cast<ICoreWebView2ContentLoadingEventArgs*>(loading));
    release(loading);
  } else if (kind == "message") {
    std::optional<std::wstring> text;
    // The relay sends "text" only for a posted string. Its absence makes TryGetWebMessageAsString
    // fail, and the JSON form is there in either case.
    if (event.contains("text")) text = widen(event["text"].get<std::string>());
    auto* args = new WebMessageArgs(widen(event.value("source", std::string())),
                                    widen(event.value("json", std::string())), std::move(text));
    raise<ICoreWebView2WebMessageReceivedEventHandler>(
        view->message_received, reinterpret_cast<ICoreWebView2*>(view),
        reinterpret_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args));
    release(args);
  } else if (kind == "new-window") {
    auto* args = new NewWindowArgs(widen(event.value("url", std::string())));
    args->user = event.value("user", false) ? TRUE : FALSE;
    raise<ICoreWebView2NewWindowRequestedEventHandler>(
        view->new_window, reinterpret_cast<ICoreWebView2*>(view),
        reinterpret_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args));
    log("new window " + narrow(args->uri) + (args->handled ? ": handled" : ": not handled, closed"));
    release(args);
  } else if (kind == "drop") {
    // The desktop hands a drop to the web view only when AllowExternalDrop is on.
    if (!drop_allowed(view)) {
      log("drop refused: AllowExternalDrop is off");
    } else {
      log("drop handed to the engine");
      // The drop is not made by the relay on its own: it asks first with an event, and the files
      // go back to it as an operation only when the controller allows drops.
      engine::send({{"op", "drop"}, {"files", event.value("files", engine::Json::array())}});
    }
  } else if (kind == "close-window") {
    // The test closes the window the way its close button does.
    log("closing the window for the test");
    // "close-window" and "window-close" are different events. This one is the test closing the
    // launcher's window; the next is the page calling window.close(), which only tells the
    // handlers.
    PostMessageW(view->parent, WM_CLOSE, 0, 0);
  } else if (kind == "window-close") {
    auto* args = new NoArgs();
    log("window.close() raised to " + std::to_string(view->close_requested.handlers.size()) + " handlers");
    raise<ICoreWebView2WindowCloseRequestedEventHandler>(
        view->close_requested, reinterpret_cast<ICoreWebView2*>(view), reinterpret_cast<IUnknown*>(args));
    release(args);
  } else if (kind == "process-failed") {
    const bool browser = event.value("kind", std::string()) == "browser";
    log(browser ? "browser process exited" : "renderer exited in document " + std::to_string(view->document));
    if (browser) {
      // Environment and view are marked before the event is raised, so that whatever the handler
      // tries with either of them is already refused.
      static_cast<Environment*>(view->environment.get<Object>())->browser_alive = false;
      view->dead = true;
    }
    auto* args = new ProcessFailedArgs(
        browser ? COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED
                : COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
        browser ? COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED : COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
    raise<ICoreWebView2ProcessFailedEventHandler>(
        view->process_failed, reinterpret_cast<ICoreWebView2*>(view),
        reinterpret_cast<ICoreWebView2ProcessFailedEventArgs*>(args));
    release(args);
  }
}

// A new web view takes Chromium's page over; false when the relay is not there.
bool engine_open(WebView* view) {
  if (!engine::connect()) return false;
  // Handler and owner are in place before "open" is sent, so the first events the relay answers
  // with find a view to go to. One view at a time owns the page; a newer one takes it over.
  engine::on_event(engine_event);
  engine_view = view;
  // The runtime keeps its browser profile in EBWebView below the data
  // folder; Chromium gets the same place, as a path on the Linux side.
  std::string folder;
  const std::wstring profile =
      static_cast<Environment*>(view->environment.get<Object>())->data_folder + L"\\EBWebView";
  // As the runtime does, the folder is made when it is missing.
  SHCreateDirectoryExW(nullptr, profile.c_str(), nullptr);
  using UnixName = char*(CDECL*)(LPCWSTR);
  // This export of kernel32 exists under Wine and not on Windows. Where it is missing, the folder
  // is sent as an empty string.
  if (auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")))) {
    if (char* name = unix_name(profile.c_str())) {
      folder = name;
      // The name was allocated on the process heap and belongs to the caller, so it is copied
      // first and then freed there.
      HeapFree(GetProcessHeap(), 0, name);
    }
  }
  engine::send({{"op", "open"}, {"dataFolder", folder}, {"process", GetCurrentProcessId()}});
  return true;
}

// Decides in each web view method between the relay and the simulation. The null test matters
// because without an owner engine_view is null, and null must not count as a match.
bool engine_used(WebView* view) { return view == engine_view && view != nullptr; }

// ---------------------------------------------------------------- web view

// The memory target level, logged with whether the view's controller is
// visible at that moment (the launcher hides the view before it asks for
// less memory and asks for normal before it shows the view again).
HRESULT STDMETHODCALLTYPE view_get_memory_level(void* p, COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL* out) {
  if (!out) return E_POINTER;
  *out = self<WebView>(p)->memory_level;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE view_put_memory_level(void* p, COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL level) {
  auto* view = self<WebView>(p);
  if (!view->usable("put_MemoryUsageTargetLevel")) return kInvalidState;
  // Checked after usable(), so on a closed or dead view even a bad level gives the state error.
  if (level != COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL &&
      level != COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW)
    return E_INVALIDARG;
  view->memory_level = level;
  // The visibility is read at the moment of the call, so a test can check the order in which the
  // launcher hides the view and lowers the level.
  log("web view " + std::to_string(view->number) + " memory target " +
      (level == COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW ? "low" : "normal") + ", controller " +
      (view_visible(view) ? "visible" : "hidden"));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE view_get_settings(void* p, ICoreWebView2Settings** out) {
  *out = self<WebView>(p)->settings.get<ICoreWebView2Settings>();
  // The caller gets a reference to release, although the settings belong to the view; the settings
  // object exists from the view's construction on.
  add_ref(*out);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE view_get_source(void* p, LPWSTR* out) {
  *out = co_string(self<WebView>(p)->source);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE view_navigate(void* p, LPCWSTR uri) {
  auto* view = self<WebView>(p);
  // The state is checked before the argument and the close request, so a refused call does not
  // count as start-up reaching "navigation".
  if (!view->usable("Navigate")) return kInvalidState;
  if (!uri) return E_INVALIDARG;
  // Comes before the navigation is started, so WM_CLOSE is in the queue ahead of the work this
  // call asks for.
  close_if_asked(L"navigation", view->parent);
  if (engine_used(view)) {
    engine::send({{"op", "navigate"}, {"url", narrow(uri)}});
    return S_OK;
  }
  navigate(view, uri, false);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE view_reload(void* p) {
  auto* view = self<WebView>(p);
  if (!view->usable("Reload")) return kInvalidState;
  log("reload " + narrow(view->source));
  if (engine_used(view)) {
    engine::send({{"op", "reload"}});
    return S_OK;
  }
  // Loads the last committed URL again as a navigation not started by the user. NavigationStarting
  // is therefore raised for it too, and can cancel it. After a failed load the source is the
  // failed URL, which is what gets tried again.
  navigate(view, view->source, false);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE view_add_script(
    void* p, LPCWSTR javascript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  auto* view = self<WebView>(p);
  if (!view->usable("AddScriptToExecuteOnDocumentCreated")) return kInvalidState;
  view->document_scripts.emplace_back(javascript ? javascript : L"");
  // Counts from 1, so the first script is reported to the handler as "script1". It is taken here,
  // before the task runs, because another script may be added in between.
  const int id = static_cast<int>(view->document_scripts.size());
  close_if_asked(L"script", view->parent);
  // The completion runs after this call has returned, so both the view and the launcher's handler
  // need a reference until then. The handler may be null, which the completions test for.
  Ref hold(view), callback(handler);
  if (engine_used(view)) {
    engine::send({{"op", "add-script"}, {"source", narrow(javascript ? javascript : L"")}},
                 [hold, callback](const engine::Json& done) {
                   if (!callback) return;
                   auto* added =
                       callback.get<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>();
                   const std::wstring name = widen(done.value("name", std::string()));
                   InHandler inside;
                   // The relay reports a failure by an "error" key in its answer. The handler is
                   // called in that case as well, with E_FAIL, so the launcher is not left
                   // waiting.
                   added->lpVtbl->Invoke(added, done.contains("error") ? E_FAIL : S_OK, name.c_str());
                 });
    return S_OK;
  }
  post([hold, callback, id] {
    if (!callback) return;
    auto* done = callback.get<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>();
    const std::wstring name = L"script" + std::to_wstring(id);
    InHandler inside;
    done->lpVtbl->Invoke(done, S_OK, name.c_str());
  });
  return S_OK;
}
HRESULT STDMETHODCALLTYPE view_execute_script(void* p, LPCWSTR javascript,
                                              ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  auto* view = self<WebView>(p);
  if (!view->usable("ExecuteScript")) return kInvalidState;
  if (engine_used(view)) {
    Ref callback(handler);
    engine::send({{"op", "execute"}, {"source", narrow(javascript ? javascript : L"")}},
                 [callback](const engine::Json& done) {
                   if (!callback) return;
                   auto* finished = callback.get<ICoreWebView2ExecuteScriptCompletedHandler>();
                   // When the relay's answer has no "json", the script's result is given as the
                   // JSON text "null", the same as the simulation reports.
                   const std::wstring json = widen(done.value("json", std::string("null")));
                   InHandler inside;
                   finished->lpVtbl->Invoke(finished, S_OK, json.c_str());
                 });
    return S_OK;
  }
  // No script is run here: its text is logged as received, by the current document or, during a
  // navigation, by the next one. The first word tells scripts from messages in the log.
  send_to_document(view, L"script " + std::wstring(javascript ? javascript : L""));
  if (handler) {
    Ref callback(handler);
    // Posted after the text, so on a settled page the receipt is logged before the completion.
    // During a navigation the completion does not wait for the document that will receive the
    // script.
    post([callback] {
      auto* done = callback.get<ICoreWebView2ExecuteScriptCompletedHandler>();
      InHandler inside;
      done->lpVtbl->Invoke(done, S_OK, L"null");
    });
  }
  return S_OK;
}
HRESULT STDMETHODCALLTYPE view_post_json(void* p, LPCWSTR json) {
  auto* view = self<WebView>(p);
  if (!view->usable("PostWebMessageAsJson")) return kInvalidState;
  if (engine_used(view)) {
    engine::send({{"op", "post"}, {"json", narrow(json ? json : L"")}});
    return S_OK;
  }
  send_to_document(view, L"message " + std::wstring(json ? json : L""));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE view_add_filter(void* p, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  auto* view = self<WebView>(p);
  // The plain form covers requests from documents only.
  view->filters.push_back(
      {uri ? uri : L"", context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT});
  log("filter " + narrow(view->filters.back().uri) + " documents only");
  if (engine_used(view))
    engine::send({{"op", "filter"}, {"pattern", narrow(view->filters.back().uri)}, {"context", context}});
  return S_OK;
}
HRESULT STDMETHODCALLTYPE view_add_filter_kinds(void* p, LPCWSTR uri,
                                                COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                                COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
  // An empty mask shares no bit with any request, so such a filter could never cover one; it is
  // refused instead of being stored.
  if (kinds == 0) return E_INVALIDARG;
  auto* view = self<WebView>(p);
  view->filters.push_back({uri ? uri : L"", context, kinds});
  log("filter " + narrow(view->filters.back().uri) + " source kinds " + hex(static_cast<HRESULT>(kinds)));
  if (engine_used(view))
    engine::send({{"op", "filter"}, {"pattern", narrow(view->filters.back().uri)}, {"context", context}});
  return S_OK;
}
HRESULT STDMETHODCALLTYPE view_remove(void* p, EventRegistrationToken token) {
  auto* view = self<WebView>(p);
  // Shared by all remove_ methods set in the vtable. Tokens are unique across the lists, so at
  // most one entry goes; an unknown token removes nothing and still gives S_OK.
  for (auto* list :
       {&view->navigation_starting, &view->content_loading, &view->message_received,
        &view->resource_requested, &view->new_window, &view->close_requested, &view->process_failed,
        &view->permission_requested, &view->download_starting, &view->other})
    std::erase_if(list->handlers, [&](const auto& entry) { return entry.first == token.value; });
  return S_OK;
}

// The handler is taken as void*, so one body fits each handler interface. Its real type comes back
// in raise<Handler>(), which therefore has to name the interface that belongs to the list.
#define STANDIN_EVENT(function, member)                                                       \
  HRESULT STDMETHODCALLTYPE function(void* p, void* handler, EventRegistrationToken* token) { \
    return subscribe(self<WebView>(p)->member, handler, token);                               \
  }
STANDIN_EVENT(view_add_navigation_starting, navigation_starting)
STANDIN_EVENT(view_add_content_loading, content_loading)
STANDIN_EVENT(view_add_message_received, message_received)
STANDIN_EVENT(view_add_resource_requested, resource_requested)
STANDIN_EVENT(view_add_new_window, new_window)
STANDIN_EVENT(view_add_close_requested, close_requested)
STANDIN_EVENT(view_add_process_failed, process_failed)
STANDIN_EVENT(view_add_permission_requested, permission_requested)
STANDIN_EVENT(view_add_download_starting, download_starting)
STANDIN_EVENT(view_add_other, other)

const ICoreWebView2_22Vtbl* web_view_vtable() {
  // Each ICoreWebView2_N extends the one before it, so this one table, laid out for the newest,
  // also serves a launcher that asks for an older interface.
  static const auto table = [] {
    auto t = new_vtable<ICoreWebView2_22Vtbl>();
    STANDIN_SET(t, get_Settings, view_get_settings);
    STANDIN_SET(t, get_Source, view_get_source);
    STANDIN_SET(t, Navigate, view_navigate);
    STANDIN_SET(t, Reload, view_reload);
    STANDIN_SET(t, AddScriptToExecuteOnDocumentCreated, view_add_script);
    STANDIN_SET(t, ExecuteScript, view_execute_script);
    STANDIN_SET(t, PostWebMessageAsJson, view_post_json);
    STANDIN_SET(t, AddWebResourceRequestedFilter, view_add_filter);
    STANDIN_SET(t, AddWebResourceRequestedFilterWithRequestSourceKinds, view_add_filter_kinds);
    STANDIN_SET(t, add_NavigationStarting, view_add_navigation_starting);
    STANDIN_SET(t, add_ContentLoading, view_add_content_loading);
    STANDIN_SET(t, add_WebMessageReceived, view_add_message_received);
    STANDIN_SET(t, add_WebResourceRequested, view_add_resource_requested);
    STANDIN_SET(t, add_NewWindowRequested, view_add_new_window);
    STANDIN_SET(t, add_WindowCloseRequested, view_add_close_requested);
    STANDIN_SET(t, add_ProcessFailed, view_add_process_failed);
    STANDIN_SET(t, add_PermissionRequested, view_add_permission_requested);
    STANDIN_SET(t, add_DownloadStarting, view_add_download_starting);
    STANDIN_SET(t, remove_PermissionRequested, view_remove);
    STANDIN_SET(t, remove_DownloadStarting, view_remove);
    STANDIN_SET(t, add_SourceChanged, view_add_other);
    STANDIN_SET(t, add_NavigationCompleted, view_add_other);
    STANDIN_SET(t, add_DOMContentLoaded, view_add_other);
    STANDIN_SET(t, add_DocumentTitleChanged, view_add_other);
    STANDIN_SET(t, add_HistoryChanged, view_add_other);
    STANDIN_SET(t, remove_NavigationStarting, view_remove);
    STANDIN_SET(t, remove_ContentLoading, view_remove);
    STANDIN_SET(t, remove_WebMessageReceived, view_remove);
    STANDIN_SET(t, remove_WebResourceRequested, view_remove);
    STANDIN_SET(t, remove_NewWindowRequested, view_remove);
    STANDIN_SET(t, remove_WindowCloseRequested, view_remove);
    STANDIN_SET(t, remove_ProcessFailed, view_remove);
    STANDIN_SET(t, remove_SourceChanged, view_remove);
    STANDIN_SET(t, remove_NavigationCompleted, view_remove);
    STANDIN_SET(t, get_MemoryUsageTargetLevel, view_get_memory_level);
    STANDIN_SET(t, put_MemoryUsageTargetLevel, view_put_memory_level);
    return t;
  }();
  return &table;
}

WebView::WebView(Environment* env, HWND window, int n)
    : Object(web_view_vtable(), "CoreWebView2",
             {&IID_ICoreWebView2,    &IID_ICoreWebView2_2,  &IID_ICoreWebView2_3,  &IID_ICoreWebView2_4,
              &IID_ICoreWebView2_5,  &IID_ICoreWebView2_6,  &IID_ICoreWebView2_7,  &IID_ICoreWebView2_8,
              &IID_ICoreWebView2_9,  &IID_ICoreWebView2_10, &IID_ICoreWebView2_11, &IID_ICoreWebView2_12,
              &IID_ICoreWebView2_13, &IID_ICoreWebView2_14, &IID_ICoreWebView2_15, &IID_ICoreWebView2_16,
              &IID_ICoreWebView2_17, &IID_ICoreWebView2_18, &IID_ICoreWebView2_19, &IID_ICoreWebView2_20,
              &IID_ICoreWebView2_21, &IID_ICoreWebView2_22},
             &destroy_as<WebView>),
      environment(env),
      parent(window),
      number(n) {
  // Each web view has its own settings object, made with it, so get_Settings gives the same one
  // each time.
  auto* made = new Settings();
  settings = Ref(made);
  release(made);
}

// ---------------------------------------------------------------- controller

HRESULT STDMETHODCALLTYPE controller_get_visible(void* p, BOOL* out) {
  *out = self<Controller>(p)->visible;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_put_visible(void* p, BOOL value) {
  self<Controller>(p)->visible = value;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_get_bounds(void* p, RECT* out) {
  *out = self<Controller>(p)->bounds;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_put_bounds(void* p, RECT value) {
  self<Controller>(p)->bounds = value;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_ok(void*) { return S_OK; }
HRESULT STDMETHODCALLTYPE controller_move_focus(void* p, COREWEBVIEW2_MOVE_FOCUS_REASON) {
  // The one controller method here that fails after Close; the others still read or store their
  // values.
  return self<Controller>(p)->closed ? kInvalidState : S_OK;
}
HRESULT STDMETHODCALLTYPE controller_close(void* p) {
  // Close is the launcher's own act, so it is logged with whether the parent window still exists.
  // That shows whether the launcher closes in the right order.
  close_controller(self<Controller>(p), true);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_get_web_view(void* p, ICoreWebView2** out) {
  auto* controller = self<Controller>(p);
  *out = controller->web_view.get<ICoreWebView2>();
  add_ref(*out);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_get_parent(void* p, HWND* out) {
  *out = self<Controller>(p)->parent;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_put_background(void*, COREWEBVIEW2_COLOR) { return S_OK; }
HRESULT STDMETHODCALLTYPE controller_get_drop(void* p, BOOL* out) {
  *out = self<Controller>(p)->allow_external_drop;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_put_drop(void* p, BOOL value) {
  self<Controller>(p)->allow_external_drop = value;
  log(std::string("AllowExternalDrop ") + (value ? "on" : "off"));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_add_event(void*, void* handler, EventRegistrationToken* token) {
  if (!handler || !token) return E_POINTER;
  // A valid token is handed out, but the handler is not kept, since focus and accelerator events
  // do not arise without a real view.
  token->value = next_token++;
  return S_OK;
}

const ICoreWebView2Controller4Vtbl* controller_vtable() {
  static const auto table = [] {
    auto t = new_vtable<ICoreWebView2Controller4Vtbl>();
    STANDIN_SET(t, get_IsVisible, controller_get_visible);
    STANDIN_SET(t, put_IsVisible, controller_put_visible);
    STANDIN_SET(t, get_Bounds, controller_get_bounds);
    STANDIN_SET(t, put_Bounds, controller_put_bounds);
    STANDIN_SET(t, MoveFocus, controller_move_focus);
    STANDIN_SET(t, NotifyParentWindowPositionChanged, controller_ok);
    STANDIN_SET(t, Close, controller_close);
    STANDIN_SET(t, get_CoreWebView2, controller_get_web_view);
    STANDIN_SET(t, get_ParentWindow, controller_get_parent);
    STANDIN_SET(t, put_DefaultBackgroundColor, controller_put_background);
    STANDIN_SET(t, get_AllowExternalDrop, controller_get_drop);
    STANDIN_SET(t, put_AllowExternalDrop, controller_put_drop);
    STANDIN_SET(t, add_GotFocus, controller_add_event);
    STANDIN_SET(t, add_LostFocus, controller_add_event);
    STANDIN_SET(t, add_MoveFocusRequested, controller_add_event);
    STANDIN_SET(t, add_AcceleratorKeyPressed, controller_add_event);
    return t;
  }();
  return &table;
}

Controller::Controller(Environment* env, HWND window, int n)
    : Object(controller_vtable(), "CoreWebView2Controller",
             {&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2, &IID_ICoreWebView2Controller3,
              &IID_ICoreWebView2Controller4},
             &destroy_as<Controller>),
      environment(env),
      parent(window),
      number(n) {
  // The view is made together with its controller and carries the same number, so log lines for
  // the two can be matched.
  auto* view = new WebView(env, window, n);
  web_view = Ref(view);
  release(view);
}

// ---------------------------------------------------------------- environment

HRESULT STDMETHODCALLTYPE environment_create_controller(
    void* p, HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  auto* environment = self<Environment>(p);
  if (!handler) return E_POINTER;
  // Caught at once, as misuse: a window that disappears later, while the creation is pending, is a
  // normal case and ends in E_ABORT.
  if (!IsWindow(parent)) {
    log("fault: CreateCoreWebView2Controller for a window that is gone");
    return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
  }
  if (!environment->browser_alive) return kInvalidState;
  auto pending = std::make_shared<PendingController>();
  pending->parent = parent;
  pending->environment = Ref(environment);
  pending->handler = Ref(handler);
  // Entered before the window's watch is set and WM_CLOSE may be posted, so a window destroyed
  // from now on finds the creation and aborts it.
  pending_controllers().push_back(pending);
  // Setting the same procedure and id on a window again only updates the existing subclass, so
  // several creations for one window share a single watch.
  SetWindowSubclass(parent, parent_watch, 1, 0);
  close_if_asked(L"controller", parent);
  post([pending] {
    // The window was destroyed first and parent_watch() has already called the handler with
    // E_ABORT.
    if (pending->done) return;
    // Taken off the list before the handler is called, so nothing else can find this creation
    // while it is being completed.
    std::erase(pending_controllers(), pending);
    if (!IsWindow(pending->parent)) {
      complete_controller(pending, E_ABORT, nullptr);
      return;
    }
    HRESULT result = S_OK;
    // One result is used up for each creation that gets this far; one aborted with its window uses
    // none. "80004005,0" fails the first and lets the second succeed.
    if (!script().controller_results.empty()) {
      result = script().controller_results.front();
      script().controller_results.pop_front();
    }
    // A listed success code other than S_OK goes on like S_OK, and the handler is given S_OK.
    if (FAILED(result)) {
      log("controller creation failed with " + hex(result));
      complete_controller(pending, result, nullptr);
      return;
    }
    auto* env = pending->environment.get<Object>();
    // Tried before anything is made, so without a relay the launcher gets an ordinary failure and
    // no controller number is used. The simulation does not step in when a relay was asked for.
    if (engine::wanted() && !engine::connect()) {
      const HRESULT refused = HRESULT_FROM_WIN32(ERROR_CONNECTION_REFUSED);
      log("controller creation failed: no engine (" + hex(refused) + ")");
      complete_controller(pending, refused, nullptr);
      return;
    }
    auto* controller = new Controller(static_cast<Environment*>(env), pending->parent, ++controllers_made);
    controllers().push_back(controller);
    // The view takes the page over before the launcher's handler hears of it, so what the handler
    // does first, such as adding scripts or navigating, already goes to the relay.
    if (engine::wanted()) engine_open(static_cast<WebView*>(controller->web_view.get<Object>()));
    log("controller " + std::to_string(controller->number) + " created");
    complete_controller(pending, S_OK, controller);
    // Gives up the creation reference after the handler has had its chance to take one; from here
    // on the launcher alone keeps the controller alive.
    release(controller);
  });
  return S_OK;
}
HRESULT STDMETHODCALLTYPE environment_create_response(void*, IStream* content, int status, LPCWSTR reason,
                                                      LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** out) {
  if (!out) return E_POINTER;
  // The creation reference passes to the caller, who has to release it. A null reason or header
  // text becomes an empty string, and a null stream is a response without a body.
  auto* response = new Response(content, status, reason ? reason : L"", headers ? headers : L"");
  *out = reinterpret_cast<ICoreWebView2WebResourceResponse*>(response);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE environment_get_version(void*, LPWSTR* out) {
  *out = co_string(kBrowserVersion);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE environment_add_event(void*, void* handler, EventRegistrationToken* token) {
  if (!handler || !token) return E_POINTER;
  token->value = next_token++;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE environment_remove_event(void*, EventRegistrationToken) { return S_OK; }

const ICoreWebView2EnvironmentVtbl* environment_vtable() {
  static const auto table = [] {
    auto t = new_vtable<ICoreWebView2EnvironmentVtbl>();
    STANDIN_SET(t, CreateCoreWebView2Controller, environment_create_controller);
    STANDIN_SET(t, CreateWebResourceResponse, environment_create_response);
    STANDIN_SET(t, get_BrowserVersionString, environment_get_version);
    STANDIN_SET(t, add_NewBrowserVersionAvailable, environment_add_event);
    STANDIN_SET(t, remove_NewBrowserVersionAvailable, environment_remove_event);
    return t;
  }();
  return &table;
}

Environment::Environment(int n)
    : Object(environment_vtable(), "CoreWebView2Environment", {&IID_ICoreWebView2Environment},
             &destroy_as<Environment>),
      number(n) {}

}  // namespace
}  // namespace standin

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  using namespace standin;
  (void)browser_folder;
  if (!handler) return E_POINTER;
  // A refusal comes back as the return value of this call, and the handler is not called for it;
  // compare CORVANE_STANDIN_CONTROLLER, whose failures arrive through the handler.
  const std::wstring forced = environment_text(L"CORVANE_STANDIN_ENVIRONMENT");
  if (!forced.empty()) {
    const auto result = static_cast<HRESULT>(std::wcstoul(forced.c_str(), nullptr, 16));
    log("environment refused with " + hex(result));
    return result;
  }
  std::string version;
  if (options) {
    LPWSTR target = nullptr;
    if (SUCCEEDED(options->lpVtbl->get_TargetCompatibleBrowserVersion(options, &target)) && target) {
      version = narrow(target);
      // The options object allocated the string for its caller, so it is copied and then freed
      // with the COM allocator.
      CoTaskMemFree(target);
    }
  }
  auto* environment = new Environment(++environments_made);
  if (user_data_folder) environment->data_folder = user_data_folder;
  log("environment " + std::to_string(environment->number) + " data folder " +
      narrow(user_data_folder ? user_data_folder : L"(default)") + " target " + version);
  // No controller has named a parent window yet, so the launcher's window is looked up on this
  // thread. If none is visible, nothing is posted.
  close_if_asked(L"environment", thread_window());
  Ref hold(environment), callback(handler);
  // The task's reference now carries the environment until the handler has run. After that it
  // lives on only if the handler took a reference of its own.
  release(environment);
  post([hold, callback] {
    auto* done = callback.get<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>();
    InHandler inside;
    done->lpVtbl->Invoke(done, S_OK, hold.get<ICoreWebView2Environment>());
  });
  return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) {
    using namespace standin;
    // Tasks the launcher never ran (it stopped its loop) hold references of
    // the stand-in's own; they do not count as the launcher's leaks.
    drop_queued_tasks();
    // Creations still pending hold the launcher's handlers and an environment. They are let go
    // after the queued tasks, which share them, and before the count, so that these references do
    // not keep an environment in the list of leaks.
    pending_controllers().clear();
    // What is still alive here is named in one fault line; a test can look for the "exit" line to
    // see that the launcher released what it was given.
    const std::string left = live_objects();
    log(left.empty() ? "exit: no stand-in objects left" : "fault: objects never released: " + left);
  }
  return TRUE;
}
