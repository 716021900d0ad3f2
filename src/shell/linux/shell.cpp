// The GTK 3 + WebKitGTK window shell.
#include "shell/shell.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/build_config.h"
#include "platform/linux/glib_ptr.h"
#include "platform/linux/started_environment.h"
#include "shell/linux/attention_hint.h"
#include "shell/linux/engine_environment.h"
#include "shell/linux/off_screen_trim.h"
#include "shell/linux/page_adapter.h"
#include "shell/linux/page_policies.h"
#include "shell/linux/private_folder.h"
#include "shell/page_origin.h"
#include "shell/page_recovery.h"
#include "shell/web_view_folders.h"

namespace corvane::shell {
namespace {

constexpr int kIconSize = 32;
// How long the window stays minimised or hidden before the launcher gives
// its free heap back: as long as WebKit waits before it drops what a hidden
// page painted.
constexpr std::chrono::seconds kOffScreenTrimDelay{10};

const char* termination_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "it crashed or was killed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "it exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "the launcher ended it";
  }
  return "no reason given";
}

class GtkShell final : public Shell {
 public:
  explicit GtkShell(Options options) : options_(options) {}

  ~GtkShell() override {
    if (host_) host_->detach_window();
  }

  Result<int> run(std::shared_ptr<bridge::Host> host) override {
    host_ = std::move(host);
    // GTK and WebKit read the variables prepare_process() set.
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
    TRY(create_window());
    // A polite termination request closes the window like the user would, so
    // the single-instance lock and socket are released in order.
    for (int signal : {SIGTERM, SIGINT}) {
      g_unix_signal_add(
          signal,
          +[](gpointer self) -> gboolean {
            static_cast<GtkShell*>(self)->exit(0);
            return G_SOURCE_REMOVE;
          },
          this);
    }
    gtk_main();
    host_->detach_window();
    return exit_code_;
  }

  void evaluate(const std::string& script) override {
    if (view_ == nullptr) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  }

  void toggle_maximize() override {
    if (window_ == nullptr) return;
    if (gtk_window_is_maximized(GTK_WINDOW(window_))) {
      gtk_window_unmaximize(GTK_WINDOW(window_));
    } else {
      gtk_window_maximize(GTK_WINDOW(window_));
    }
  }

  // A later launch gives the page keyboard focus; the window is neither
  // restored from a minimised state nor raised over other windows.
  void focus() override {
    if (view_ != nullptr) gtk_widget_grab_focus(GTK_WIDGET(view_));
  }

  void exit(int code) override {
    exit_code_ = code;
    if (window_ != nullptr) {
      gtk_widget_destroy(window_);
    } else if (gtk_main_level() > 0) {
      gtk_main_quit();
    }
  }

  std::string shell_version() const override {
    return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
           std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
  }

 private:
  Result<void> create_window();
  Result<WebKitWebContext*> create_context();
  WebKitUserContentManager* create_content_manager();
  void set_icon();
  void page_lost(WebKitWebProcessTerminationReason reason);

  Options options_;
  std::shared_ptr<bridge::Host> host_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::optional<AttentionHint> attention_;   // while window_ exists
  std::optional<OffScreenTrim> off_screen_;  // while window_ exists
  PageRecovery recovery_;
  int exit_code_ = 0;
};

Result<WebKitWebContext*> GtkShell::create_context() {
  const WebViewFolders folders = TRY(web_view_folders(options_.identifier));
  // Made private before the web view writes anything into them.
  TRY(make_private_folder(folders.data));
  TRY(make_private_folder(folders.cache));
  const std::string data = folders.data.string();
  const std::string cache = folders.cache.string();
  const platform::GlibPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager.get());
  register_page_scheme(context, options_.assets);

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer shell) {
                       g_signal_connect(
                           session, "create-web-view",
                           G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                             return static_cast<GtkShell*>(self)->view_;
                           }),
                           shell);
                     }),
                     this);
  }
  return context;
}

WebKitUserContentManager* GtkShell::create_content_manager() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  add_page_scripts(manager);
  g_signal_connect(manager, "script-message-with-reply-received::corvane",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self) -> gboolean {
                     auto* shell = static_cast<GtkShell*>(self);
                     receive_message(*shell->host_, shell->view_, value, reply);
                     return TRUE;
                   }),
                   this);
  return manager;
}

// The web content process behind the page has gone (a crash, the kernel's
// out-of-memory killer, the engine's memory limit). The window would go on
// showing the last painted page while nothing answers, so the page comes back
// once; when it dies again soon after, the plain failure page is shown.
void GtkShell::page_lost(WebKitWebProcessTerminationReason reason) {
  host_->page_reset();
  const PageLossAnswer answer = recovery_.page_lost(PageRecovery::Clock::now());
  std::fprintf(stderr, "%s\n", describe_page_loss(termination_reason(reason), answer).c_str());
  if (answer == PageLossAnswer::reload) {
    webkit_web_view_reload(view_);
  } else {
    webkit_web_view_load_uri(view_, page_url(kFailurePagePath).c_str());
  }
}

void GtkShell::set_icon() {
  if (options_.icon_rgba.size() != kIconSize * kIconSize * 4) return;
  const platform::GlibPtr<GBytes> bytes(
      g_bytes_new_static(options_.icon_rgba.data(), options_.icon_rgba.size()));
  const platform::GlibPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                                    kIconSize, kIconSize, kIconSize * 4));
  gtk_window_set_icon(GTK_WINDOW(window_), icon.get());
}

Result<void> GtkShell::create_window() {
  const app::WindowSettings& cfg = options_.window;
  const platform::GlibPtr<WebKitWebContext> context(TRY(create_context()));
  const platform::GlibPtr<WebKitUserContentManager> content(create_content_manager());
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager", content.get(),
                   "is-controlled-by-automation", static_cast<gboolean>(options_.automation), nullptr));
  if (view == nullptr) return fail("the web view could not be created");
  view_ = WEBKIT_WEB_VIEW(view);

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, !build::kRelease);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The page is flat: no 3D, video or canvas. Painting it on the CPU, without
  // a GL compositor, halves the time to the first screen, keeps about 85 MiB
  // of GL buffers out of the web process, and makes each small change (a
  // progress bar step) cost a quarter as much where GL is software-rendered,
  // as on virtual machines and remote desktops (docs/benchmarks.md).
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // A new page load starts without subscriptions; handlers of the old page
  // are gone with it.
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkShell*>(self)->host_->page_reset();
                   }),
                   this);
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
                     static_cast<GtkShell*>(self)->page_lost(reason);
                   }),
                   this);
  // A request to close the view (from a WebDriver session ending) closes the
  // window, which ends the program as if the user had closed it.
  g_signal_connect(view, "close",
                   G_CALLBACK(+[](WebKitWebView*, gpointer self) { static_cast<GtkShell*>(self)->exit(0); }),
                   this);
  // The launcher has one window; requests for new ones are not honoured.
  g_signal_connect(
      view, "create",
      G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
      nullptr);
  apply_page_policies(view_);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), std::string(cfg.title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), cfg.width, cfg.height);
  GdkGeometry hints{};
  hints.min_width = cfg.min_width;
  hints.min_height = cfg.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  set_icon();
  gtk_container_add(GTK_CONTAINER(window_), view);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* shell = static_cast<GtkShell*>(self);
                     shell->attention_.reset();
                     shell->off_screen_.reset();
                     shell->window_ = nullptr;
                     shell->view_ = nullptr;
                     gtk_main_quit();
                   }),
                   this);

  webkit_web_view_load_uri(view_, page_url("/").c_str());
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
  attention_.emplace(GTK_WINDOW(window_), taskbar_observer());
  off_screen_.emplace(GTK_WINDOW(window_), kOffScreenTrimDelay, &OffScreenTrim::release_free_heap);
  return {};
}

}  // namespace

std::unique_ptr<Shell> Shell::create(Options options) { return std::make_unique<GtkShell>(options); }

void Shell::prepare_process() {
  std::vector<std::string> kept_back = set_where_unset(cpu_painting_environment());
  // GDK takes the desktop's start-up notification id out of the environment
  // when it opens the display, so that the programs started later do not
  // claim the launcher's; their environment is taken before that, here.
  kept_back.emplace_back("DESKTOP_STARTUP_ID");
  platform::keep_from_started_programs(kept_back);
}

}  // namespace corvane::shell
