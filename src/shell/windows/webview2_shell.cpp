// The window shell on Windows: the Win32 window "main" with a WebView2
// control filling its client area, showing the embedded page on the own
// origin and wired to the command bridge through PageAdapter.
#include <windows.h>
// windows.h must come first.
#include <WebView2.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "bridge/windows/main_thread.h"
#include "core/build_config.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/windows/wide.h"
#include "shell/shell.h"
#include "shell/windows/com_object.h"
#include "shell/windows/environment_options.h"
#include "shell/windows/main_window.h"
#include "shell/windows/page_adapter.h"
#include "shell/windows/runtime_needed.h"
#include "shell/windows/webview2_loader.h"

namespace corvane::shell {
namespace {

using platform::win::narrow;
using platform::win::widen;

using EnvironmentCompleted = win::Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                          IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                          HRESULT, ICoreWebView2Environment*>;
using ControllerCompleted = win::Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                         IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                         HRESULT, ICoreWebView2Controller*>;
using ScriptAdded =
    win::Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                 IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
using MessageReceived =
    win::Handler<ICoreWebView2WebMessageReceivedEventHandler, IID_ICoreWebView2WebMessageReceivedEventHandler,
                 ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
using ResourceRequested = win::Handler<ICoreWebView2WebResourceRequestedEventHandler,
                                       IID_ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                       ICoreWebView2WebResourceRequestedEventArgs*>;
using NewWindowRequested =
    win::Handler<ICoreWebView2NewWindowRequestedEventHandler, IID_ICoreWebView2NewWindowRequestedEventHandler,
                 ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;
using ContentLoading =
    win::Handler<ICoreWebView2ContentLoadingEventHandler, IID_ICoreWebView2ContentLoadingEventHandler,
                 ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>;
using CloseRequested =
    win::Handler<ICoreWebView2WindowCloseRequestedEventHandler,
                 IID_ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2*, IUnknown*>;

// Registers a handler made by `make` with `add`, which takes its own reference.
template <class HandlerType, class Add, class Function>
HRESULT subscribe(Add add, Function function) {
  // The token is dropped, so a handler cannot be unregistered singly. Releasing the reference from
  // make() on success and failure alike leaves the web view's own reference as what keeps the
  // handler alive.
  auto* handler = HandlerType::make(std::move(function));
  EventRegistrationToken token{};
  const HRESULT result = add(handler, &token);
  handler->Release();
  return result;
}

// Set-up is a chain in which each step starts from the completion of the one before:
// start_web_view, on_environment, on_controller, wire_page, then the navigation. Until a step has
// run, the pointer it fills is null, so the methods test their pointers before use.
class WindowsShell final : public Shell, private win::PageTarget {
 public:
  explicit WindowsShell(Options options) : options_(options) {}

  ~WindowsShell() override {
    // host_ is null when run() was never called; after a completed run() this is a second
    // detach_window().
    if (host_) host_->detach_window();
  }

  // Blocks until the message loop ends. The web view's completions arrive through that loop, so
  // start_web_view() can only report failures known at once; later ones come back through
  // setup_error_.
  Result<int> run(std::shared_ptr<bridge::Host> host) override {
    host_ = std::move(host);
    bridge::win::prepare_main_thread();
    // WebView2 calls back on this thread, which must be a single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE, for a thread already initialised, counts as success and needs its CoUninitialize
    // too; a failed call must not be balanced.
    const bool com_started = SUCCEEDED(com);

    const auto& cfg = options_.window;
    win::WindowEvents events;
    events.resized = [this](RECT client) { fit_web_view(client); };
    // The web view cannot see its parent move, and needs telling so that popups such as drop-down
    // lists open in the right place.
    events.moved = [this] {
      if (controller_) controller_->NotifyParentWindowPositionChanged();
    };
    // Activation gives the keyboard to the top-level window; without passing it on, typing would
    // not reach the page.
    events.activated = [this] { focus_web_view(); };
    auto window = win::MainWindow::create(
        {widen(cfg.title), cfg.width, cfg.height, cfg.min_width, cfg.min_height}, std::move(events));
    Result<int> outcome = window ? Result<int>(0) : std::unexpected(window.error());
    if (window) {
      window_ = std::move(*window);
      // Shared ownership lets the event handlers in wire_page() hold weak references. The adapter
      // gets a plain pointer to this shell, which is why close_web_view() detaches it.
      adapter_ = std::make_shared<win::PageAdapter>(
          host_, options_.assets, static_cast<win::PageTarget*>(this),
          [](const std::string& url) { return platform::open_with_default_handler(url); });
      if (auto started = start_web_view(); !started) {
        setup_error_ = started.error();
      } else {
        const int status = win::MainWindow::run_message_loop();
        // After exit(3) the outcome is 3 whatever status the loop reports; without exit() the
        // loop's own status counts.
        outcome = exit_code_ ? *exit_code_ : status;
      }
    }
    // A failure inside a callback ends the loop like an ordinary close, so the stored error has to
    // replace the status here. It also wins over an exit code.
    if (setup_error_) outcome = std::unexpected(*setup_error_);
    // The COM pointers must be released before CoUninitialize ends the apartment, and the window
    // is gone before the message about the runtime appears. A window that could not be created
    // sets no setup_error_, so it is returned without that message.
    close_web_view();
    host_->detach_window();
    if (setup_error_) win::show_runtime_needed(widen(cfg.title), *setup_error_);
    if (com_started) CoUninitialize();
    return outcome;
  }

  void evaluate(const std::string& script) override {
    // A script given before run() has made the adapter is dropped, not queued.
    if (adapter_) adapter_->evaluate(script);
  }

  void toggle_maximize() override {
    if (window_) ShowWindow(window_->handle(), IsZoomed(window_->handle()) ? SW_RESTORE : SW_MAXIMIZE);
  }

  void focus() override {
    if (!window_) return;
    // The window comes first, as focusing it can leave the keyboard on the window itself; the web
    // view then takes it over.
    window_->focus();
    focus_web_view();
  }

  void exit(int code) override {
    // PostQuitMessage addresses the calling thread's queue, so this must run on the window thread.
    // It returns at once, and run() finishes when the loop reaches the message.
    exit_code_ = code;
    PostQuitMessage(code);
  }

  std::string shell_version() const override {
    // The bare name is the answer before on_environment() has stored the environment, after
    // close_web_view(), and when the version cannot be read.
    if (!environment_) return "WebView2";
    win::CoString version;
    if (FAILED(environment_->get_BrowserVersionString(version.put()))) return "WebView2";
    return "WebView2 " + narrow(version.view());
  }

 private:
  // PageTarget: the web view as the adapter sees it.
  std::wstring current_uri() override {
    win::CoString uri;
    // An empty string means there is no web view or its address could not be read.
    if (!web_view_ || FAILED(web_view_->get_Source(uri.put()))) return {};
    return std::wstring(uri.view());
  }
  void post_json(const std::wstring& json) override {
    if (web_view_) web_view_->PostWebMessageAsJson(json.c_str());
  }
  void execute_script(const std::wstring& script) override {
    // With no completion handler, the script's result and its errors are not reported back.
    if (web_view_) web_view_->ExecuteScript(script.c_str(), nullptr);
  }

  Result<void> start_web_view();
  HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment);
  HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller);
  HRESULT wire_page();

  // A failure after the loop started: remembered, and the loop ends with the
  // window.
  void fail_setup(std::string error) {
    // The first error is kept, since later ones may only be consequences of it.
    if (!setup_error_) setup_error_ = std::move(error);
    if (window_) DestroyWindow(window_->handle());
  }

  void fit_web_view(RECT client) {
    if (!controller_) return;
    // A minimised window has an empty client area. With {0, 0, 1280, 720} the view is shown and
    // sized; with {0, 0, 0, 0} it is hidden and keeps its last bounds.
    const bool shown = client.right > client.left && client.bottom > client.top;
    controller_->put_IsVisible(shown ? TRUE : FALSE);
    if (shown) controller_->put_Bounds(client);
  }

  void focus_web_view() {
    if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }

  void close_web_view() {
    // The adapter is detached first, so that nothing more reaches the web view through it. The
    // controller is closed before its references go, and the window, which is the web view's
    // parent, goes last. Any of these may be null after a partial start.
    if (adapter_) adapter_->detach();
    if (controller_) controller_->Close();
    web_view_.reset();
    controller_.reset();
    environment_.reset();
    window_.reset();
  }

  Options options_;
  std::shared_ptr<bridge::Host> host_;
  std::unique_ptr<win::MainWindow> window_;
  std::shared_ptr<win::PageAdapter> adapter_;
  win::ComPtr<ICoreWebView2Environment> environment_;
  win::ComPtr<ICoreWebView2Controller> controller_;
  win::ComPtr<ICoreWebView2> web_view_;
  // Empty unless exit() was called, which keeps a requested code of 0 apart from no request.
  std::optional<int> exit_code_;
  std::optional<std::string> setup_error_;
};

// Success means only that the environment was requested; on_environment() receives it later.
// window_ must be set before then, or the environment is ignored.
Result<void> WindowsShell::start_web_view() {
  auto create = win::load_webview2_loader();
  if (!create) return std::unexpected(create.error());

  // The web view's profile (local storage among it) lives with the
  // launcher's per-user data, never beside the executable, which may sit in
  // a folder the user cannot write.
  auto data = platform::app_data_folder();
  if (!data) return std::unexpected(data.error());
  const std::filesystem::path folder = *data / L"webview";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The error code is tested, not the return value, because create_directories also returns false
  // when the folder already exists.
  if (error)
    return fail("cannot create the web view's data folder " + narrow(folder.wstring()) + ": " +
                error.message());

  auto options = win::ComPtr<ICoreWebView2EnvironmentOptions>::adopt(win::make_environment_options());
  auto* completed = EnvironmentCompleted::make([this](HRESULT result, ICoreWebView2Environment* environment) {
    return on_environment(result, environment);
  });
  // A null browser folder selects the WebView2 Runtime installed on the machine instead of a copy
  // shipped with the program.
  const HRESULT started = (*create)(nullptr, folder.c_str(), options.get(), completed);
  completed->Release();
  if (FAILED(started))
    return fail("the WebView2 Runtime could not be started: " + win::hresult_text(started));
  return {};
}

// Failures go to fail_setup(), which ends the loop, and the handler still answers S_OK. A success
// with a null pointer is treated as E_FAIL so that the message has a code.
HRESULT WindowsShell::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
  if (FAILED(result) || !environment) {
    fail_setup("the WebView2 Runtime could not be started: " +
               win::hresult_text(FAILED(result) ? result : E_FAIL));
    return S_OK;
  }
  if (!window_) return S_OK;
  // The argument is only lent for the duration of the callback, so keeping it takes a reference of
  // its own.
  environment_ = win::ComPtr<ICoreWebView2Environment>::share(environment);
  auto* completed = ControllerCompleted::make(
      [this](HRESULT done, ICoreWebView2Controller* controller) { return on_controller(done, controller); });
  const HRESULT asked = environment->CreateCoreWebView2Controller(window_->handle(), completed);
  completed->Release();
  if (FAILED(asked)) fail_setup("the web view could not be created: " + win::hresult_text(asked));
  return S_OK;
}

HRESULT WindowsShell::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || !controller) {
    fail_setup("the web view could not be created: " + win::hresult_text(FAILED(result) ? result : E_FAIL));
    return S_OK;
  }
  if (!window_) {
    // This controller never reaches controller_, so close_web_view() could not close it later.
    controller->Close();
    return S_OK;
  }
  // Stored before the remaining steps, so that close_web_view() also closes the controller when
  // one of them fails.
  controller_ = win::ComPtr<ICoreWebView2Controller>::share(controller);
  if (FAILED(controller->get_CoreWebView2(web_view_.put())) || !web_view_) {
    fail_setup("the web view could not be created: no ICoreWebView2");
    return S_OK;
  }
  // The page's own dark background until it paints, instead of white.
  win::ComPtr<ICoreWebView2Controller2> controller2;
  // An older runtime may lack this interface; the default background then stays and set-up goes
  // on.
  if (SUCCEEDED(controller->QueryInterface(IID_ICoreWebView2Controller2,
                                           reinterpret_cast<void**>(controller2.put())))) {
    // The members are alpha, red, green and blue: opaque, with red 22, green 22 and blue 24.
    controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, 0x16, 0x16, 0x18});
  }
  // Resize events that came before the controller existed were ignored by fit_web_view(), so the
  // present client area is applied here.
  RECT client{};
  GetClientRect(window_->handle(), &client);
  fit_web_view(client);
  if (const HRESULT wired = wire_page(); FAILED(wired)) {
    fail_setup("the web view could not be set up: " + win::hresult_text(wired));
    return S_OK;
  }
  // An activation before this point found no controller to focus, so it is made up for here, but
  // only while the window is in front, so as not to take the keyboard from another program.
  if (GetForegroundWindow() == window_->handle()) focus_web_view();
  return S_OK;
}

// The handlers are registered before the navigation is requested, so the first document's messages
// and resource requests are not missed. A returned failure is reported by on_controller(); one in
// the last, asynchronous step goes to fail_setup() directly.
HRESULT WindowsShell::wire_page() {
  win::ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(web_view_->get_Settings(settings.put())) && settings) {
    settings->put_AreDevToolsEnabled(build::kRelease ? FALSE : TRUE);
    settings->put_AreDefaultContextMenusEnabled(build::kRelease ? FALSE : TRUE);
    settings->put_IsStatusBarEnabled(FALSE);
    // No zoom shortcuts, as in the GTK shell.
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    // The page's messages arrive through WebMessageReceived, which needs this setting on.
    settings->put_IsWebMessageEnabled(TRUE);
  }

  // The handlers belong to the web view and must not prolong the adapter's life. Once it is gone,
  // they do nothing and answer S_OK.
  std::weak_ptr<win::PageAdapter> adapter = adapter_;
  ICoreWebView2* view = web_view_.get();
  HRESULT result = subscribe<MessageReceived>(
      [view](auto* handler, auto* token) { return view->add_WebMessageReceived(handler, token); },
      [adapter](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        auto self = adapter.lock();
        return self ? self->on_web_message(args) : S_OK;
      });
  if (FAILED(result)) return result;

  const std::wstring own_pages = std::wstring(win::kPageOrigin) + L"/*";
  // WebResourceRequested is raised only for addresses that match a filter; without this one,
  // requests for the own origin would go to the network.
  result = view->AddWebResourceRequestedFilter(own_pages.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  if (FAILED(result)) return result;
  // The handler keeps a plain pointer, valid because close_web_view() closes the controller before
  // it releases environment_.
  ICoreWebView2Environment* environment = environment_.get();
  result = subscribe<ResourceRequested>(
      [view](auto* handler, auto* token) { return view->add_WebResourceRequested(handler, token); },
      [adapter, environment](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        auto self = adapter.lock();
        return self ? self->on_resource_request(environment, args) : S_OK;
      });
  if (FAILED(result)) return result;

  result = subscribe<NewWindowRequested>(
      [view](auto* handler, auto* token) { return view->add_NewWindowRequested(handler, token); },
      [adapter](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        auto self = adapter.lock();
        return self ? self->on_new_window(args) : S_OK;
      });
  if (FAILED(result)) return result;

  // A new document starts without subscriptions; the old page's handlers
  // are gone with it.
  result = subscribe<ContentLoading>(
      [view](auto* handler, auto* token) { return view->add_ContentLoading(handler, token); },
      [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
        if (host_) host_->page_reset();
        return S_OK;
      });
  if (FAILED(result)) return result;

  // window.close() from the page closes the window, which ends the program.
  result = subscribe<CloseRequested>(
      [view](auto* handler, auto* token) { return view->add_WindowCloseRequested(handler, token); },
      [this](ICoreWebView2*, IUnknown*) {
        // Posted, not sent, so that the window and its web view are not torn down inside the web
        // view's own callback.
        if (window_) PostMessageW(window_->handle(), WM_CLOSE, 0, 0);
        return S_OK;
      });
  if (FAILED(result)) return result;

  // The page is opened once the bridge script is in place, so it runs
  // before the page's own scripts from the first document on.
  const std::wstring script = win::PageAdapter::document_script();
  auto* added = ScriptAdded::make([this](HRESULT done, LPCWSTR) {
    if (FAILED(done)) {
      fail_setup("the page's bridge could not be added: " + win::hresult_text(done));
      return S_OK;
    }
    // The web view may have been closed while the script was being added.
    if (!web_view_) return S_OK;
    // The origin followed by "/" matches the filter above, so the start page itself is answered by
    // on_resource_request().
    const std::wstring start = std::wstring(win::kPageOrigin) + L"/";
    if (const HRESULT opened = web_view_->Navigate(start.c_str()); FAILED(opened)) {
      fail_setup("the page could not be opened: " + win::hresult_text(opened));
    }
    return S_OK;
  });
  // This result covers only the request; the handler gets the outcome of adding the script.
  result = view->AddScriptToExecuteOnDocumentCreated(script.c_str(), added);
  added->Release();
  return result;
}

}  // namespace

// Only the options are stored here; the window and COM wait for run().
std::unique_ptr<Shell> Shell::create(Options options) { return std::make_unique<WindowsShell>(options); }

}  // namespace corvane::shell
