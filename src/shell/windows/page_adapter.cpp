#include "shell/windows/page_adapter.h"

#include <shlwapi.h>

#include <algorithm>

#include "app/allow_list.h"
#include "app/settings.h"
#include "bridge/protocol.h"
#include "bridge/scripts.h"
#include "platform/windows/wide.h"
#include "shell/page_recovery.h"
#include "shell/windows/com_object.h"

namespace corvane::shell::win {
namespace {

using platform::win::narrow;
using platform::win::widen;

// The web view's part of the bridge: calls go out with window.chrome.webview
// .postMessage as "<id>:<text>", replies come back as {"id", "reply"}
// messages. Ids carry a random prefix per document, so a late reply to a page
// that has since been reloaded never answers a call of the new one.
constexpr std::string_view kTransport = R"JS((() => {
  const view = window.chrome && window.chrome.webview;
  if (!view) return null;
  const page = Array.from(crypto.getRandomValues(new Uint32Array(2)), (n) => n.toString(36)).join("");
  const pending = new Map();
  let next = 1;
  view.addEventListener("message", (e) => {
    const m = e.data;
    if (!m || typeof m.id !== "string" || typeof m.reply !== "string") return;
    const resolve = pending.get(m.id);
    if (!resolve) return;
    pending.delete(m.id);
    resolve(m.reply);
  });
  return (text) =>
    new Promise((resolve) => {
      const id = page + "." + next++;
      pending.set(id, resolve);
      view.postMessage(id + ":" + text);
    });
})())JS";

constexpr std::size_t kMaxIdLength = 64;

bool valid_id(std::wstring_view id) {
  return !id.empty() && id.size() <= kMaxIdLength && std::ranges::all_of(id, [](wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'.';
  });
}

std::string path_of(std::string_view uri) {
  uri.remove_prefix(std::min(uri.size(), narrow(kPageOrigin).size()));
  const auto end = uri.find_first_of("?#");
  return std::string(uri.substr(0, end));
}

// The page the window shows when its content keeps failing, for a build
// whose page has none of its own. Its button starts the page afresh.
std::string failure_page() {
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Corvane</title>"
         "<style>body{background:#161618;color:#f4f4f6;font:16px system-ui,sans-serif;display:grid;"
         "place-items:center;height:100vh;margin:0}button{font:inherit;padding:8px 16px}</style></head>"
         "<body><main><h1>" +
         std::string(kFailureHeading) + "</h1><button type=\"button\" onclick=\"location.replace('/')\">" +
         std::string(kFailureReloadLabel) + "</button></main></body></html>";
}

}  // namespace

bool is_own_origin(std::wstring_view uri) {
  return uri.starts_with(kPageOrigin) &&
         (uri.size() == kPageOrigin.size() || uri[kPageOrigin.size()] == L'/');
}

AssetAnswer answer_asset(const assets::Table& table, std::string_view uri) {
  constexpr std::string_view kText = "text/plain; charset=utf-8";
  if (!is_own_origin(widen(uri))) return {404, std::string(kText), "asset not found: " + std::string(uri)};
  const std::string path = path_of(uri);
  if (path == kFailurePagePath && !table.find(kFailurePagePath.substr(1)))
    return {200, "text/html; charset=utf-8", failure_page()};
  auto response = assets::serve(table, path);
  if (!response) return {404, std::string(kText), response.error()};
  return {200, std::move(response->content_type), std::move(response->body)};
}

PageAdapter::PageAdapter(std::shared_ptr<bridge::Host> host, const assets::Table* assets, PageTarget* target,
                         OpenUrl open_url, Post post)
    : host_(std::move(host)),
      assets_(assets),
      target_(target),
      open_url_(std::move(open_url)),
      post_(std::move(post)) {}

std::wstring PageAdapter::document_script() {
  const std::string origin = narrow(kPageOrigin);
  return widen("if (location.origin === \"" + origin + "\" && window.top === window) {\n" +
               bridge::shim_script(kTransport) + std::string(bridge::link_click_script()) + "}\n");
}

bool PageAdapter::own_page_shown() {
  return target_ != nullptr && document_current_ && is_own_origin(target_->current_uri());
}

void PageAdapter::open_later(std::string url) {
  if (!open_url_ || !post_) return;
  post_([open = open_url_, url = std::move(url)] { (void)open(url); });
}

void PageAdapter::send_reply(const std::string& id, const std::string& reply_text) {
  // A reply for a page that is gone (closed, or navigated elsewhere) is dropped.
  if (!own_page_shown()) return;
  target_->post_json(widen(to_json_text(Json{{"id", id}, {"reply", reply_text}})));
}

HRESULT PageAdapter::on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoString source, text;
  if (FAILED(args->get_Source(source.put()))) return S_OK;
  // Anything but a string (an object posted by some other script) has no
  // call id to answer: dropped.
  if (FAILED(args->TryGetWebMessageAsString(text.put()))) return S_OK;
  const std::wstring_view message = text.view();
  const auto colon = message.find(L':');
  if (colon == std::wstring_view::npos || !valid_id(message.substr(0, colon))) return S_OK;
  const std::string id = narrow(message.substr(0, colon));
  const std::wstring_view call = message.substr(colon + 1);

  // UTF-8 takes at least one byte per UTF-16 unit, so a call over the limit
  // in units is over it in bytes too.
  if (call.size() > kMaxCallBytes) {
    send_reply(id, bridge::encode_reply(fail("malformed call: larger than 16 MiB")));
    return S_OK;
  }
  auto utf8 = platform::win::narrow_exact(call);
  if (!utf8) {
    send_reply(id, bridge::encode_reply(fail("malformed call: not valid Unicode")));
    return S_OK;
  }
  if (utf8->size() > kMaxCallBytes) {
    send_reply(id, bridge::encode_reply(fail("malformed call: larger than 16 MiB")));
    return S_OK;
  }

  // The sender is the document the web view says posted it, not anything the
  // message claims.
  const bool own = is_own_origin(source.view());
  std::weak_ptr<PageAdapter> weak = weak_from_this();
  // The call itself runs once this handler has returned (see Post).
  post_([weak, id, call = std::move(*utf8), own] {
    auto self = weak.lock();
    if (!self || !self->target_) return;
    self->host_->handle_message(call, acl::Caller{kMainWindowLabel, own}, [weak, id](std::string reply_text) {
      if (auto page = weak.lock()) page->send_reply(id, reply_text);
    });
  });
  return S_OK;
}

HRESULT PageAdapter::on_resource_request(ICoreWebView2Environment* environment,
                                         ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return S_OK;
  CoString uri;
  if (FAILED(request->get_Uri(uri.put()))) return S_OK;
  AssetAnswer answer = answer_asset(*assets_, narrow(uri.view()));

  auto stream = ComPtr<IStream>::adopt(SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()),
                                                         static_cast<UINT>(answer.body.size())));
  if (!stream) return E_OUTOFMEMORY;
  const std::wstring headers = L"Content-Type: " + widen(answer.content_type);
  ComPtr<ICoreWebView2WebResourceResponse> response;
  const HRESULT made = environment->CreateWebResourceResponse(stream.get(), answer.status,
                                                              answer.status == 200 ? L"OK" : L"Not Found",
                                                              headers.c_str(), response.put());
  if (FAILED(made)) return made;
  return args->put_Response(response.get());
}

HRESULT PageAdapter::on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  // Handled without a new window: the web view opens none, and the page's
  // window.open() gets null.
  args->put_Handled(TRUE);
  CoString uri;
  BOOL user = FALSE;
  if (FAILED(args->get_Uri(uri.put())) || FAILED(args->get_IsUserInitiated(&user))) return S_OK;
  const std::string url = narrow(uri.view());
  if (user && own_page_shown() && acl::opener_url_allowed(url)) open_later(url);
  return S_OK;
}

HRESULT PageAdapter::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  CoString uri;
  if (FAILED(args->get_Uri(uri.put())) || !is_own_origin(uri.view())) {
    args->put_Cancel(TRUE);
    BOOL user = FALSE;
    const std::string url = narrow(uri.view());
    // Only a link the user followed from the own page goes on to the
    // browser; a dropped file or a script's navigation goes nowhere.
    if (SUCCEEDED(args->get_IsUserInitiated(&user)) && user && own_page_shown() &&
        acl::opener_url_allowed(url)) {
      open_later(url);
    }
    return S_OK;
  }
  document_current_ = false;
  return S_OK;
}

bool PageAdapter::on_content_loading(ICoreWebView2ContentLoadingEventArgs* args) {
  BOOL error_page = FALSE;
  if (args && FAILED(args->get_IsErrorPage(&error_page))) error_page = TRUE;
  document_current_ = !error_page && target_ != nullptr && is_own_origin(target_->current_uri());
  return document_current_;
}

void PageAdapter::evaluate(const std::string& script) {
  if (own_page_shown()) target_->execute_script(widen(script));
}

}  // namespace corvane::shell::win
