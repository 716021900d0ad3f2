// The window shell on Windows: the Win32 window "main" with a WebView2
// control filling its client area, showing the embedded page on the own
// origin and wired to the command bridge through PageAdapter.
#include <windows.h>
// windows.h must come first.
#include <WebView2.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "bridge/windows/main_thread.h"
#include "core/build_config.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/windows/wide.h"
#include "shell/page_origin.h"
#include "shell/page_recovery.h"
#include "shell/shell.h"
#include "shell/web_view_folders.h"
#include "shell/windows/com_object.h"
#include "shell/windows/environment_options.h"
#include "shell/windows/failure_box.h"
#include "shell/windows/main_window.h"
#include "shell/windows/page_adapter.h"
#include "shell/windows/taskbar_button.h"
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
using NavigationStarting =
    win::Handler<ICoreWebView2NavigationStartingEventHandler, IID_ICoreWebView2NavigationStartingEventHandler,
                 ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using PermissionRequested = win::Handler<ICoreWebView2PermissionRequestedEventHandler,
                                         IID_ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
                                         ICoreWebView2PermissionRequestedEventArgs*>;
using DownloadStarting =
    win::Handler<ICoreWebView2DownloadStartingEventHandler, IID_ICoreWebView2DownloadStartingEventHandler,
                 ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs*>;
using ProcessFailed =
    win::Handler<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
                 ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;

using win::FailureKind;
using win::WindowFailure;

// Registers a handler made by `make` with `add`, which takes its own reference.
template <class HandlerType, class Add, class Function>
HRESULT subscribe(Add add, Function function) {
  const auto handler = HandlerType::make(std::move(function));
  EventRegistrationToken token{};
  return add(handler.get(), &token);
}

// What the runtime's loader answers when no WebView2 Runtime is installed.
constexpr HRESULT kNoRuntime = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
// The one controller-creation failure that a retry cannot mend: another
// environment with other options uses the same data folder.
constexpr HRESULT kInvalidState = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

std::string process_failed_reason(ICoreWebView2ProcessFailedEventArgs* args) {
  win::ComPtr<ICoreWebView2ProcessFailedEventArgs2> detailed;
  COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
  if (FAILED(args->QueryInterface(IID_ICoreWebView2ProcessFailedEventArgs2,
                                  reinterpret_cast<void**>(detailed.put()))) ||
      !detailed || FAILED(detailed->get_Reason(&reason))) {
    return {};
  }
  switch (reason) {
    case COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE:
      return "unresponsive";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED:
      return "terminated";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED:
      return "crashed";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_LAUNCH_FAILED:
      return "could not start";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY:
      return "out of memory";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_PROFILE_DELETED:
      return "profile deleted";
    default:
      return "ended unexpectedly";
  }
}

class WindowsShell final : public Shell, private win::PageTarget, private TaskbarTarget {
 public:
  explicit WindowsShell(Options options) : options_(options) {}

  ~WindowsShell() override {
    if (host_) host_->detach_window();
  }

  Result<int> run(std::shared_ptr<bridge::Host> host) override {
    host_ = std::move(host);
    bridge::win::prepare_main_thread();
    // WebView2 calls back on this thread, which must be a single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool com_started = SUCCEEDED(com);

    const auto& cfg = options_.window;
    win::WindowEvents events;
    events.resized = [this](RECT client) { fit_web_view(client); };
    events.shown_changed = [this](bool shown) { window_shown(shown); };
    events.moved = [this] {
      if (controller_) controller_->NotifyParentWindowPositionChanged();
    };
    events.activated = [this] {
      focus_web_view();
      taskbar_observer()->window_active(true);
    };
    events.deactivated = [this] { taskbar_observer()->window_active(false); };
    events.taskbar_button_created = [this] {
      if (taskbar_button_) taskbar_button_->created();
    };
    events.closing = [this] {
      closing_ = true;
      close_web_view();
    };
    auto window = win::MainWindow::create(
        {widen(cfg.title), cfg.width, cfg.height, cfg.min_width, cfg.min_height}, std::move(events));
    Result<int> outcome = window ? Result<int>(0) : std::unexpected(window.error());
    if (window) {
      window_ = std::move(*window);
      taskbar_button_.emplace(window_->handle(), win::TaskbarShell::system());
      taskbar_observer()->attach(static_cast<TaskbarTarget*>(this));
      adapter_ = std::make_shared<win::PageAdapter>(
          host_, options_.assets, static_cast<win::PageTarget*>(this),
          [](const std::string& url) { return platform::open_with_default_handler(url); },
          [this](std::function<void()> task) {
            if (window_) window_->post(std::move(task));
          });
      if (auto failed = start_environment()) {
        failure_ = std::move(*failed);
      } else {
        const int status = win::MainWindow::run_message_loop();
        outcome = exit_code_ ? *exit_code_ : status;
      }
    }
    if (failure_) outcome = std::unexpected(failure_->error);
    // The web view is closed before its parent window goes.
    close_web_view();
    taskbar_observer()->detach();
    taskbar_button_.reset();
    window_.reset();
    adapter_.reset();
    host_->detach_window();
    if (com_started) CoUninitialize();
    return outcome;
  }

  void show_failure() override {
    if (failure_) win::show_failure_box(widen(options_.window.title), *failure_);
  }

  void evaluate(const std::string& script) override {
    if (adapter_) adapter_->evaluate(script);
  }

  void toggle_maximize() override {
    if (window_) ShowWindow(window_->handle(), IsZoomed(window_->handle()) ? SW_RESTORE : SW_MAXIMIZE);
  }

  void focus() override {
    if (!window_) return;
    window_->focus();
    focus_web_view();
  }

  void exit(int code) override {
    exit_code_ = code;
    closing_ = true;
    PostQuitMessage(code);
  }

  std::string shell_version() const override {
    if (!environment_) return "WebView2";
    win::CoString version;
    if (FAILED(environment_->get_BrowserVersionString(version.put()))) return "WebView2";
    return "WebView2 " + narrow(version.view());
  }

 private:
  // TaskbarTarget: the download state on the window's taskbar button.
  void show_taskbar_state(const TaskbarState& state) override {
    if (taskbar_button_) taskbar_button_->show(state);
  }

  // PageTarget: the web view as the adapter sees it.
  std::wstring current_uri() override {
    win::CoString uri;
    if (!web_view_ || FAILED(web_view_->get_Source(uri.put()))) return {};
    return std::wstring(uri.view());
  }
  void post_json(const std::wstring& json) override {
    if (web_view_) web_view_->PostWebMessageAsJson(json.c_str());
  }
  void execute_script(const std::wstring& script) override {
    if (web_view_) web_view_->ExecuteScript(script.c_str(), nullptr);
  }

  std::optional<WindowFailure> start_environment();
  HRESULT on_environment(unsigned generation, HRESULT result, ICoreWebView2Environment* environment);
  HRESULT on_controller(unsigned generation, HRESULT result, ICoreWebView2Controller* controller);
  void controller_failed(HRESULT result);
  HRESULT wire_page();
  void apply_settings();
  HRESULT subscribe_page_events();
  HRESULT subscribe_refusals();
  HRESULT open_page_after_bridge();
  HRESULT on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
  void recreate_web_view();

  // Whether completions still have a window to work for: not after a close
  // began, and not for an environment that has since been replaced.
  bool current(unsigned generation) const {
    return !closing_ && generation == generation_ && window_ && IsWindow(window_->handle());
  }

  // A failure after the loop started: remembered, the web view closed, and
  // the loop ends with the window.
  void stop_with(WindowFailure failure) {
    if (!failure_) failure_ = std::move(failure);
    closing_ = true;
    close_web_view();
    if (window_ && IsWindow(window_->handle())) DestroyWindow(window_->handle());
  }

  void fit_web_view(RECT client) {
    if (!controller_) return;
    const bool shown = window_shown_ && client.right > client.left && client.bottom > client.top;
    controller_->put_IsVisible(shown ? TRUE : FALSE);
    if (shown) controller_->put_Bounds(client);
  }

  // A window nobody sees gives memory back, as WebView2 advises for apps
  // left in the background: the web view stops rendering (IsVisible off)
  // and the runtime is asked to keep as little memory as it can (the
  // memory target level low, which trims its caches and hands freed memory
  // to the system). Back on screen, the level is normal again before the
  // view renders, so the first frame is not held up by it.
  //
  // The web view is never suspended (TrySuspend): a suspended page runs no
  // script, and the shell cannot tell when the page waits on something that
  // must go on while the window is minimised (a download's progress and
  // card, an update, the answer of a sign-in in the browser).
  void window_shown(bool shown) {
    window_shown_ = shown;
    if (!controller_ || !window_) return;
    if (shown) set_memory_target(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL);
    RECT client{};
    GetClientRect(window_->handle(), &client);
    fit_web_view(client);
    if (!shown) set_memory_target(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW);
  }

  // A runtime without ICoreWebView2_19 has no memory target: the window
  // behaves the same, it only keeps its memory while hidden.
  void set_memory_target(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL level) {
    if (!web_view_) return;
    win::ComPtr<ICoreWebView2_19> view19;
    if (SUCCEEDED(web_view_->QueryInterface(IID_ICoreWebView2_19, reinterpret_cast<void**>(view19.put()))) &&
        view19) {
      view19->put_MemoryUsageTargetLevel(level);
    }
  }

  void focus_web_view() {
    if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }

  // Closes the controller (with its browser processes) and lets go of the
  // web view's objects; the window stays.
  void release_web_view() {
    if (controller_) controller_->Close();
    web_view_.reset();
    controller_.reset();
    environment_.reset();
  }

  void close_web_view() {
    if (adapter_) adapter_->detach();
    release_web_view();
  }

  Options options_;
  std::shared_ptr<bridge::Host> host_;
  std::unique_ptr<win::MainWindow> window_;
  std::optional<win::TaskbarButton> taskbar_button_;
  std::shared_ptr<win::PageAdapter> adapter_;
  std::optional<win::CreateEnvironmentFunction> create_environment_;
  win::ComPtr<ICoreWebView2Environment> environment_;
  win::ComPtr<ICoreWebView2Controller> controller_;
  win::ComPtr<ICoreWebView2> web_view_;
  std::filesystem::path data_folder_;
  // Counts environments asked for; a completion for an older one is stale.
  unsigned generation_ = 0;
  unsigned creation_retries_ = 0;
  // Whether the window is on screen (visible, not minimised).
  bool window_shown_ = false;
  // Set once the window began to close (the user, the program's exit, a
  // failure): nothing more is created for it.
  bool closing_ = false;
  // Where a new web view starts: the page, or the failure page once the
  // page keeps failing.
  std::string_view start_path_ = "/";
  PageRecovery recovery_;
  std::optional<int> exit_code_;
  std::optional<WindowFailure> failure_;
};

std::optional<WindowFailure> WindowsShell::start_environment() {
  if (!create_environment_) {
    auto create = win::load_webview2_loader();
    if (!create) return WindowFailure{FailureKind::runtime_missing, create.error()};
    create_environment_ = *create;
  }
  if (data_folder_.empty()) {
    auto folders = web_view_folders(options_.identifier);
    if (!folders) return WindowFailure{FailureKind::start_failed, folders.error()};
    if (auto made = platform::create_folders(folders->data); !made) {
      return WindowFailure{FailureKind::start_failed, "cannot create the web view's data folder " +
                                                          narrow(folders->data.wstring()) + ": " +
                                                          made.error()};
    }
    data_folder_ = folders->data;
  }

  const unsigned generation = ++generation_;
  auto options = win::ComPtr<ICoreWebView2EnvironmentOptions>::adopt(win::make_environment_options());
  const auto completed =
      EnvironmentCompleted::make([this, generation](HRESULT result, ICoreWebView2Environment* environment) {
        return on_environment(generation, result, environment);
      });
  const HRESULT started =
      (*create_environment_)(nullptr, data_folder_.c_str(), options.get(), completed.get());
  if (FAILED(started)) {
    return WindowFailure{started == kNoRuntime ? FailureKind::runtime_missing : FailureKind::start_failed,
                         "the WebView2 Runtime could not be started: " + win::hresult_text(started)};
  }
  return std::nullopt;
}

HRESULT WindowsShell::on_environment(unsigned generation, HRESULT result,
                                     ICoreWebView2Environment* environment) {
  // Closed while the environment was on its way: nothing is created for a
  // window that is going or gone.
  if (!current(generation)) return S_OK;
  if (FAILED(result) || !environment) {
    const HRESULT cause = FAILED(result) ? result : E_FAIL;
    stop_with({cause == kNoRuntime ? FailureKind::runtime_missing : FailureKind::start_failed,
               "the WebView2 Runtime could not be started: " + win::hresult_text(cause)});
    return S_OK;
  }
  environment_ = win::ComPtr<ICoreWebView2Environment>::share(environment);
  const auto completed =
      ControllerCompleted::make([this, generation](HRESULT done, ICoreWebView2Controller* controller) {
        return on_controller(generation, done, controller);
      });
  const HRESULT asked = environment->CreateCoreWebView2Controller(window_->handle(), completed.get());
  if (FAILED(asked)) controller_failed(asked);
  return S_OK;
}

HRESULT WindowsShell::on_controller(unsigned generation, HRESULT result,
                                    ICoreWebView2Controller* controller) {
  // First the window: closing it while the controller was being created
  // ends the creation with E_ABORT (from inside DestroyWindow), which is
  // the close the user asked for, not a failure.
  if (!current(generation)) {
    if (controller) controller->Close();
    return S_OK;
  }
  if (FAILED(result) || !controller) {
    controller_failed(FAILED(result) ? result : E_FAIL);
    return S_OK;
  }
  controller_ = win::ComPtr<ICoreWebView2Controller>::share(controller);
  if (FAILED(controller->get_CoreWebView2(web_view_.put())) || !web_view_) {
    stop_with({FailureKind::start_failed, "the web view could not be created: no ICoreWebView2"});
    return S_OK;
  }
  // The page's own dark background until it paints, instead of white.
  win::ComPtr<ICoreWebView2Controller2> controller2;
  if (SUCCEEDED(controller->QueryInterface(IID_ICoreWebView2Controller2,
                                           reinterpret_cast<void**>(controller2.put())))) {
    controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, 0x16, 0x16, 0x18});
  }
  // Files dropped on the window are the window's, never a navigation of the
  // page (the web view would otherwise open a dropped file in place of it).
  win::ComPtr<ICoreWebView2Controller4> controller4;
  if (SUCCEEDED(controller->QueryInterface(IID_ICoreWebView2Controller4,
                                           reinterpret_cast<void**>(controller4.put())))) {
    controller4->put_AllowExternalDrop(FALSE);
  }
  RECT client{};
  GetClientRect(window_->handle(), &client);
  fit_web_view(client);
  // A web view made while the window is minimised (a browser process lost
  // meanwhile) starts at the low level too.
  if (!window_shown_) set_memory_target(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW);
  if (const HRESULT wired = wire_page(); FAILED(wired)) {
    stop_with({FailureKind::start_failed, "the web view could not be set up: " + win::hresult_text(wired)});
    return S_OK;
  }
  creation_retries_ = 0;
  if (GetForegroundWindow() == window_->handle()) focus_web_view();
  return S_OK;
}

void WindowsShell::controller_failed(HRESULT result) {
  // WebView2 asks for a retry from a new environment (the runtime may have
  // been updated under it), except for ERROR_INVALID_STATE. One retry: a
  // failure that repeats at once is not transient.
  if (result != kInvalidState && creation_retries_ < 1) {
    ++creation_retries_;
    release_web_view();
    if (auto failed = start_environment()) stop_with(std::move(*failed));
    return;
  }
  std::string error = "the web view could not be created: " + win::hresult_text(result);
  if (result == E_UNEXPECTED)
    error += "; the web view's data folder " + narrow(data_folder_.wstring()) + " may not be writable";
  stop_with({FailureKind::start_failed, std::move(error)});
}

// The web view's settings, its events and the bridge script, in that
// order; the page opens once the script is in place.
HRESULT WindowsShell::wire_page() {
  apply_settings();
  if (const HRESULT subscribed = subscribe_page_events(); FAILED(subscribed)) return subscribed;
  if (const HRESULT subscribed = subscribe_refusals(); FAILED(subscribed)) return subscribed;
  return open_page_after_bridge();
}

void WindowsShell::apply_settings() {
  win::ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(web_view_->get_Settings(settings.put())) && settings) {
    settings->put_AreDevToolsEnabled(build::kRelease ? FALSE : TRUE);
    settings->put_AreDefaultContextMenusEnabled(build::kRelease ? FALSE : TRUE);
    settings->put_IsStatusBarEnabled(FALSE);
    // No zoom shortcuts, as in the GTK shell.
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsWebMessageEnabled(TRUE);
  }
}

// The page adapter's events: the bridge's messages, the own origin's
// requests, new windows and navigations.
HRESULT WindowsShell::subscribe_page_events() {
  std::weak_ptr<win::PageAdapter> adapter = adapter_;
  ICoreWebView2* view = web_view_.get();
  HRESULT result = subscribe<MessageReceived>(
      [view](auto* handler, auto* token) { return view->add_WebMessageReceived(handler, token); },
      [adapter](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        auto self = adapter.lock();
        return self ? self->on_web_message(args) : S_OK;
      });
  if (FAILED(result)) return result;

  // Every request for the own origin is answered here: from documents and
  // from workers alike, where the runtime offers the filter for them.
  const std::wstring own_pages = widen(page_url("/*"));
  win::ComPtr<ICoreWebView2_22> view22;
  if (SUCCEEDED(view->QueryInterface(IID_ICoreWebView2_22, reinterpret_cast<void**>(view22.put()))) &&
      view22) {
    result = view22->AddWebResourceRequestedFilterWithRequestSourceKinds(
        own_pages.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
  } else {
    result = view->AddWebResourceRequestedFilter(own_pages.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  }
  if (FAILED(result)) return result;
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

  result = subscribe<NavigationStarting>(
      [view](auto* handler, auto* token) { return view->add_NavigationStarting(handler, token); },
      [adapter](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        auto self = adapter.lock();
        return self ? self->on_navigation_starting(args) : S_OK;
      });
  if (FAILED(result)) return result;

  // A new document starts without subscriptions; the old page's handlers
  // are gone with it.
  result = subscribe<ContentLoading>(
      [view](auto* handler, auto* token) { return view->add_ContentLoading(handler, token); },
      [this, adapter](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs* args) {
        if (auto self = adapter.lock()) self->on_content_loading(args);
        if (host_) host_->page_reset();
        return S_OK;
      });
  if (FAILED(result)) return result;

  return subscribe<ProcessFailed>(
      [view](auto* handler, auto* token) { return view->add_ProcessFailed(handler, token); },
      [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) { return on_process_failed(args); });
}

// What the page's content asks for and is refused: permissions and downloads.
HRESULT WindowsShell::subscribe_refusals() {
  ICoreWebView2* view = web_view_.get();
  // Permissions are the launcher's to decide, and it grants none. Frames
  // have their own event only for hosts that take them through
  // FrameCreated, which the launcher never does, so their requests come
  // here too.
  HRESULT result = subscribe<PermissionRequested>(
      [view](auto* handler, auto* token) { return view->add_PermissionRequested(handler, token); },
      [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
        return win::PageAdapter::on_permission_requested(args);
      });
  if (FAILED(result)) return result;

  // Downloads the page's content starts are refused. A runtime without
  // ICoreWebView2_4 (older than version 90) has no download event and no
  // downloads interface to answer; the window still opens there.
  win::ComPtr<ICoreWebView2_4> view4;
  if (SUCCEEDED(view->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(view4.put()))) && view4) {
    ICoreWebView2_4* downloads = view4.get();
    result = subscribe<DownloadStarting>(
        [downloads](auto* handler, auto* token) { return downloads->add_DownloadStarting(handler, token); },
        [](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
          return win::PageAdapter::on_download_starting(args);
        });
    if (FAILED(result)) return result;
  }
  // WindowCloseRequested (window.close() in a document) is left alone: the
  // page may not close its window, and no other document may either.
  return S_OK;
}

HRESULT WindowsShell::open_page_after_bridge() {
  // The page is opened once the bridge script is in place, so it runs
  // before the page's own scripts from the first document on.
  const std::wstring script = win::PageAdapter::document_script();
  const unsigned generation = generation_;
  const auto added = ScriptAdded::make([this, generation](HRESULT done, LPCWSTR) {
    if (!current(generation) || !web_view_) return S_OK;
    if (FAILED(done)) {
      stop_with(
          {FailureKind::start_failed, "the page's bridge could not be added: " + win::hresult_text(done)});
      return S_OK;
    }
    const std::wstring start = widen(page_url(start_path_));
    if (const HRESULT opened = web_view_->Navigate(start.c_str()); FAILED(opened)) {
      stop_with({FailureKind::start_failed, "the page could not be opened: " + win::hresult_text(opened)});
    }
    return S_OK;
  });
  return web_view_->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get());
}

HRESULT WindowsShell::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  const bool browser = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  // An unresponsive page is reported every few seconds and may recover; a
  // subframe or helper process does not take the page with it.
  if (!browser && kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return S_OK;

  if (adapter_) adapter_->document_lost();
  const std::string reason = process_failed_reason(args);
  const PageLossAnswer answer = recovery_.page_lost(PageRecovery::Clock::now());
  if (browser && answer == PageLossAnswer::show_failure_page) {
    // Without its browser process the web view cannot show even the
    // failure page; the box tells the user instead.
    std::string error = "the web view's browser process ended for the second time within a minute";
    if (!reason.empty()) error += " (" + reason + ")";
    window_->post([this, error = std::move(error)] { stop_with({FailureKind::stopped, error}); });
    return S_OK;
  }
  std::cerr << describe_page_loss(browser ? "browser process " + (reason.empty() ? "ended" : reason) : reason,
                                  answer)
            << std::endl;
  if (answer == PageLossAnswer::show_failure_page) start_path_ = kFailurePagePath;
  // The web view is not closed or navigated from inside its own handler.
  window_->post([this, browser, answer] {
    if (closing_) return;
    if (browser) {
      recreate_web_view();
    } else if (web_view_) {
      const std::wstring target = widen(page_url(start_path_));
      if (answer == PageLossAnswer::reload)
        web_view_->Reload();
      else
        web_view_->Navigate(target.c_str());
    }
  });
  return S_OK;
}

void WindowsShell::recreate_web_view() {
  // The browser process is gone and the controller with it: a new
  // environment and controller, which open the page again.
  release_web_view();
  if (auto failed = start_environment()) stop_with(std::move(*failed));
}

}  // namespace

std::unique_ptr<Shell> Shell::create(Options options) { return std::make_unique<WindowsShell>(options); }

// WebView2 takes its settings as options, not from the environment.
void Shell::prepare_process() {}

}  // namespace corvane::shell
