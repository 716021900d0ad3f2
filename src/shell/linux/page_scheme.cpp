/*
 * Answers the web view's requests for the page's scheme out of the asset table. Registration gives
 * WebKit the callback and the table as its data; each request is then checked against the own
 * origin, its path looked up, and the request finished with either an error or a stream over the
 * found bytes.
 */
#include "shell/linux/page_scheme.h"

#include <memory>
#include <string>

namespace corvane::shell {
namespace {

template <class T>
struct GObjectUnref {
  void operator()(T* p) const { g_object_unref(p); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

void answer(WebKitURISchemeRequest* request, gpointer data) {
  const auto* table = static_cast<const assets::Table*>(data);
  const char* host_uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_own_origin(host_uri)) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found: %s", host_uri);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto response = assets::serve(*table, path != nullptr ? path : "");
  if (!response) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, response.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // On the heap because WebKit may read the stream after this function has returned: the bytes
  // point into this string, and their free function deletes it with the last reference.
  auto* body = new std::string(std::move(response->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
  // The stream keeps its own reference, so the bytes outlive this one.
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> reply(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_content_type(reply.get(), response->content_type.c_str());
  webkit_uri_scheme_response_set_status(reply.get(), 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const assets::Table* table) {
  const std::string scheme(kPageScheme);
  // The cast only fits the gpointer parameter; the callback reads the table as const again. With
  // no destroy function, the table stays the caller's.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer, const_cast<assets::Table*>(table),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

bool is_own_origin(const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view text(uri);
  return text.starts_with(kPageOrigin) &&
         (text.size() == kPageOrigin.size() || text[kPageOrigin.size()] == '/');
}

}  // namespace corvane::shell
