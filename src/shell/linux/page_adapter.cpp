#include "shell/linux/page_adapter.h"

#include <memory>
#include <string>

#include "bridge/main_thread.h"
#include "bridge/scripts.h"
#include "platform/linux/glib_ptr.h"
#include "shell/page_calls.h"
#include "shell/page_files.h"
#include "shell/page_origin.h"

namespace corvane::shell {
namespace {

// The script world that holds the message handler "corvane". No script of
// the page or of any frame runs in it, only the relay the host injects into
// the own page's top frame (ui/src/bridge/worldRelay.js).
constexpr const char* kHostWorld = "corvane-host";

// One call's way back to the page: WebKit's reply object and the call's
// JavaScript context, held until the reply is sent or dropped (the page that
// made the call has gone). The last copy may go on a worker thread; WebKit's
// objects are released on the main thread.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* js)
      : reply_(webkit_script_message_reply_ref(reply)), js_(static_cast<JSCContext*>(g_object_ref(js))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    // Handed to the main thread, whose owners release them there.
    bridge::run_on_main([reply = reply_.release(), js = js_.release()] {
      const ReplyPtr owned_reply(reply);
      const platform::GlibPtr<JSCContext> owned_js(js);
    });
  }

  void send(const std::string& text) const {
    const platform::GlibPtr<JSCValue> result(jsc_value_new_string(js_.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply_.get(), result.get());
  }

 private:
  struct ReplyRelease {
    void operator()(WebKitScriptMessageReply* reply) const noexcept {
      webkit_script_message_reply_unref(reply);
    }
  };
  using ReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ReplyRelease>;

  ReplyPtr reply_;
  platform::GlibPtr<JSCContext> js_;
};

// The scheme's half of the front: the request's URL in, the front's answer out.
void answer(WebKitURISchemeRequest* request, gpointer data) {
  const auto* table = static_cast<const app::assets::Table*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  PageResponse response = answer_page_request(*table, uri != nullptr ? uri : "");

  auto* body = new std::string(std::move(response.body));
  const platform::GlibPtr<GBytes> bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body));
  platform::GlibPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes.get()));
  platform::GlibPtr<WebKitURISchemeResponse> reply(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_content_type(reply.get(), response.content_type.c_str());
  webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status),
                                        std::string(response.reason()).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
  for (const auto& [name, value] : response.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes them over
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const app::assets::Table* table) {
  const std::string_view origin = page_origin();
  const std::string scheme(origin.substr(0, origin.find(':')));
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer,
                                         const_cast<app::assets::Table*>(table), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void add_page_scripts(WebKitUserContentManager* manager) {
  const std::string own_pages = page_url("/*");
  const char* allow[] = {own_pages.c_str(), nullptr};
  // `world` null: the page's own script world.
  const auto add = [&](const std::string& code, const char* world) {
    constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    constexpr auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
    WebKitUserScript* script =
        world != nullptr ? webkit_user_script_new_for_world(code.c_str(), frames, time, world, allow, nullptr)
                         : webkit_user_script_new(code.c_str(), frames, time, allow, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  };
  // The relay first, so that it listens before the page's first call.
  add(bridge::host_relay_script(), kHostWorld);
  add(bridge::shim_script(bridge::page_relay_transport()), nullptr);
  add(std::string(bridge::link_click_script()), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "corvane", kHostWorld);
}

void receive_message(bridge::Host& host, WebKitWebView* view, JSCValue* value,
                     WebKitScriptMessageReply* reply) {
  const char* shown = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  // Anything but a string (an object posted by some other script) reaches
  // the front as an empty text, which the bridge answers as malformed.
  const platform::GlibPtr<gchar> raw(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  const std::string text = raw ? raw.get() : "";

  // The reply may come later, from a worker thread (via the main thread), or
  // never, when the page has gone meanwhile.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  receive_call(host, shown != nullptr ? shown : "", text,
               [pending](std::string reply_text) { pending->send(reply_text); });
}

}  // namespace corvane::shell
