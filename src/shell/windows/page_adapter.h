#pragma once
// What the Windows shell does with the web view's events, apart from the web
// view itself: page calls in and their one reply out, and requests for the
// own origin, each handed to the shared front (shell/page_calls.h,
// shell/page_files.h); navigations and requests for new windows; and scripts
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

// The web view as the adapter needs it. Called on the main thread.
class PageTarget {
 public:
  virtual ~PageTarget() = default;
  // The URL of the top-level document now shown.
  virtual std::wstring current_uri() = 0;
  virtual void post_json(const std::wstring& json) = 0;
  virtual void execute_script(const std::wstring& script) = 0;
};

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

  PageAdapter(std::shared_ptr<bridge::Host> host, const app::assets::Table* assets, PageTarget* target,
              OpenUrl open_url, Post post);

  // The script added before the page's own: the bridge and the link-click
  // handler, in the own origin's top-level document only.
  static std::wstring document_script();

  // A message from the page: "<call id>:<call text>". The front checks the
  // call and its source, the web view's Source; the reply goes back as {"id", "reply"} through
  // PostWebMessageAsJson, and only while the own page is still shown.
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
  // Every permission the page or anything in it asks for (camera,
  // microphone, location, notifications, clipboard reading, …) is denied
  // without asking the user: the launcher's page needs none of them.
  static HRESULT on_permission_requested(ICoreWebView2PermissionRequestedEventArgs* args);
  // A download the page's content starts is cancelled: the launcher
  // downloads apps itself, through its own command, and nothing else.
  static HRESULT on_download_starting(ICoreWebView2DownloadStartingEventArgs* args);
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
  const app::assets::Table* assets_;
  PageTarget* target_;
  OpenUrl open_url_;
  Post post_;
  // False from the moment a navigation leaves the current document until
  // the next own document starts: ExecuteScript and PostWebMessageAsJson
  // would reach whatever document comes next.
  bool document_current_ = true;
};

}  // namespace corvane::shell::win
