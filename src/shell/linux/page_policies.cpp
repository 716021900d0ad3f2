#include "shell/linux/page_policies.h"

#include <gtk/gtk.h>

#include <string>

#include "app/allow_list.h"
#include "platform/opener.h"
#include "shell/page_origin.h"

namespace corvane::shell {
namespace {

bool own_page_shown(WebKitWebView* view) {
  const char* shown = webkit_web_view_get_uri(view);
  return shown != nullptr && is_own_origin(shown);
}

// A link the user clicked on the own page, to a place the opener may open,
// goes to the default browser; a script's navigation or a frame's goes nowhere.
void open_if_followed(WebKitWebView* view, WebKitNavigationAction* action, const std::string& url) {
  const bool followed =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      webkit_navigation_action_is_user_gesture(action);
  if (followed && own_page_shown(view) && app::allow_list::opener_url_allowed(url)) {
    (void)platform::open_with_default_handler(url);  // the link stays where it was either way
  }
}

gboolean decide(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const std::string url = uri != nullptr ? uri : "";
      // The own origin (the failure page among it) loads in the window; a
      // frame of any other address, which the content-security policy
      // forbids already, does not load either.
      if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_own_origin(url)) return FALSE;
      webkit_policy_decision_ignore(decision);
      open_if_followed(view, action, url);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // What the view cannot show would become a download.
      if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
        return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void apply_page_policies(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide), nullptr);
  g_signal_connect(view, "permission-request",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
                     webkit_permission_request_deny(request);
                     return TRUE;
                   }),
                   nullptr);
  g_signal_connect(webkit_web_view_get_context(view), "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     webkit_download_cancel(download);
                   }),
                   nullptr);
  gtk_drag_dest_unset(GTK_WIDGET(view));
}

}  // namespace corvane::shell
