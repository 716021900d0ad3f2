#pragma once
// What the Windows shell does with the web view's events, apart from the web
// view itself: page calls in and their one reply out, the page's own origin
// answered from the embedded assets, requests for new windows, and scripts
// for the page. It works on the few WebView2 interfaces of the event
// arguments, so it runs the same against WebView2 and against test doubles.
#include <windows.h>
// windows.h must come first.
#include <WebView2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/assets.h"
#include "bridge/host.h"

namespace corvane::shell::win {

// The page's own origin: an https origin (a secure context), the same on every
// run so local storage persists. Requests to it are answered by the shell,
// never by a network. The name lies under ".invalid", which never resolves, so
// a request that the shell's filter does not catch fails instead of reaching
// some server (a ".localhost" name would reach 127.0.0.1).
inline constexpr std::wstring_view kPageOrigin = L"https://corvane.invalid";

// True for the origin itself and every URL below it; false for look-alikes
// such as "https://corvane.invalid.example/".
bool is_own_origin(std::wstring_view uri);

// A call's text may be at most this long; longer ones get an error reply.
inline constexpr std::size_t kMaxCallBytes = std::size_t{16} << 20;

// The web view as the adapter needs it. Called on the main thread.
class PageTarget {
 public:
  virtual ~PageTarget() = default;
  // The URL of the top-level document now shown.
  virtual std::wstring current_uri() = 0;
  virtual void post_json(const std::wstring& json) = 0;
  virtual void execute_script(const std::wstring& script) = 0;
};

struct AssetAnswer {
  int status;
  std::string content_type;
  std::string body;
};

// The answer to a request for `uri` on the own origin: the asset, index.html
// for unknown paths, and 404 with the lookup's error text when even that is
// missing or the URL is not on the own origin. Query and fragment are ignored.
// The window's failure page is a built-in page when the table has none.
AssetAnswer answer_asset(const assets::Table& table, std::string_view uri);

// What the web view does with a navigation of its top-level document.
enum class NavigationVerdict { allow, cancel };

class PageAdapter : public std::enable_shared_from_this<PageAdapter> {
 public:
  using OpenUrl = std::function<Result<void>(const std::string&)>;
  // Runs a task on the main thread after the current WebView2 event handler
  // has returned. WebView2 forbids nested message loops and modal UI inside
  // its handlers, and the bridge's window operations and the opener may run
  // either, so handlers only post work.
  using Post = std::function<void(std::function<void()>)>;

  PageAdapter(std::shared_ptr<bridge::Host> host, const assets::Table* assets, PageTarget* target,
              OpenUrl open_url, Post post);

  // The script added before the page's own: the bridge and the link-click
  // handler, in the own origin's top-level document only.
  static std::wstring document_script();

  // A message from the page: "<call id>:<call text>". The source is checked
  // here; the reply goes back as {"id", "reply"} through PostWebMessageAsJson,
  // and only while the own page is still shown.
  HRESULT on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT on_resource_request(ICoreWebView2Environment* environment,
                              ICoreWebView2WebResourceRequestedEventArgs* args);
  // No window is ever created: a link the opener may open (user-initiated,
  // from the own page) goes to the system's handler, anything else is dropped.
  HRESULT on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);
  // Only the own origin is ever shown: a navigation elsewhere (a link, a
  // script, a dropped file) is cancelled, and a user's click on a link the
  // opener may open goes to the system's handler. A navigation that goes
  // ahead ends the current document: nothing more is sent to the page until
  // the next own document has started loading.
  HRESULT on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args);
  // A new top-level document has started loading; true when it is an own
  // page (not an error page), which from now on receives replies and events.
  bool on_content_loading(ICoreWebView2ContentLoadingEventArgs* args);
  // The document's process is gone: nothing reaches the page until an own
  // document loads again.
  void document_lost() { document_current_ = false; }

  // Runs a host script (events) in the page, if the own page is shown.
  void evaluate(const std::string& script);

  // Ends every later reply and script: the web view is gone.
  void detach() { target_ = nullptr; }

 private:
  bool own_page_shown();
  void send_reply(const std::string& id, const std::string& reply_text);
  void open_later(std::string url);

  std::shared_ptr<bridge::Host> host_;
  const assets::Table* assets_;
  PageTarget* target_;
  OpenUrl open_url_;
  Post post_;
  // False from the moment a navigation leaves the current document until
  // the next own document starts: ExecuteScript and PostWebMessageAsJson
  // would reach whatever document comes next.
  bool document_current_ = true;
};

}  // namespace corvane::shell::win
