#include "shell/windows/page_adapter.h"

#include <shlwapi.h>

#include <algorithm>

#include "app/allow_list.h"
#include "bridge/scripts.h"
#include "core/utf8.h"
#include "platform/windows/wide.h"
#include "shell/page_calls.h"
#include "shell/page_files.h"
#include "shell/page_origin.h"
#include "shell/windows/com_object.h"

namespace corvane::shell::win {
namespace {

using platform::win::narrow;
using platform::win::widen;

// Calls come as "<id>:<text>" from the page's transport
// (ui/src/bridge/webView2Transport.js), which makes ids of a random prefix
// per document, a dot and a counter; nothing else is taken as an id.
constexpr std::size_t kMaxIdLength = 64;

bool valid_id(std::wstring_view id) {
  return !id.empty() && id.size() <= kMaxIdLength && std::ranges::all_of(id, [](wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'.';
  });
}

bool is_own(std::wstring_view uri) { return is_own_origin(narrow(uri)); }

// The call's UTF-16 text as bytes for the front, which checks them. An
// unpaired surrogate is written as its own three bytes, which are not UTF-8,
// so the front refuses the call instead of running a text with U+FFFD in it.
// Only the first kMaxCallBytes + 1 units are read: each makes at least one
// byte, so a longer call is still over the front's limit.
std::string call_bytes(std::wstring_view units) {
  units = units.substr(0, std::min(units.size(), kMaxCallBytes + 1));
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                      units[i + 1] <= 0xDFFF;
    if (pair) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    append_utf8(out, c);
  }
  return out;
}

}  // namespace

PageAdapter::PageAdapter(std::shared_ptr<bridge::Host> host, const app::assets::Table* assets,
                         PageTarget* target, OpenUrl open_url, Post post)
    : host_(std::move(host)),
      assets_(assets),
      target_(target),
      open_url_(std::move(open_url)),
      post_(std::move(post)) {}

std::wstring PageAdapter::document_script() {
  const std::string origin(page_origin());
  return widen("if (location.origin === \"" + origin + "\" && window.top === window) {\n" +
               bridge::shim_script(bridge::webview2_transport()) + std::string(bridge::link_click_script()) +
               "}\n");
}

bool PageAdapter::own_page_shown() {
  return target_ != nullptr && document_current_ && is_own(target_->current_uri());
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
  // The call runs once this handler has returned (see Post).
  std::weak_ptr<PageAdapter> weak = weak_from_this();
  post_([weak, id, call = call_bytes(message.substr(colon + 1)), sender = narrow(source.view())] {
    auto self = weak.lock();
    if (!self || !self->target_) return;
    receive_call(*self->host_, sender, call, [weak, id](std::string reply_text) {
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
  PageResponse answer = answer_page_request(*assets_, narrow(uri.view()));

  auto stream = ComPtr<IStream>::adopt(SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()),
                                                         static_cast<UINT>(answer.body.size())));
  if (!stream) return E_OUTOFMEMORY;
  // The front's headers follow the type: every answer of the own origin, a
  // 404 included, carries the content-security policy from there.
  std::wstring headers = L"Content-Type: " + widen(answer.content_type);
  for (const auto& [name, value] : answer.headers) headers += L"\r\n" + widen(name) + L": " + widen(value);
  ComPtr<ICoreWebView2WebResourceResponse> response;
  const HRESULT made = environment->CreateWebResourceResponse(
      stream.get(), answer.status, widen(answer.reason()).c_str(), headers.c_str(), response.put());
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
  if (user && own_page_shown() && app::allow_list::opener_url_allowed(url)) open_later(url);
  return S_OK;
}

HRESULT PageAdapter::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  CoString uri;
  if (FAILED(args->get_Uri(uri.put())) || !is_own(uri.view())) {
    args->put_Cancel(TRUE);
    BOOL user = FALSE;
    const std::string url = narrow(uri.view());
    // Only a link the user followed from the own page goes on to the
    // browser; a dropped file or a script's navigation goes nowhere.
    if (SUCCEEDED(args->get_IsUserInitiated(&user)) && user && own_page_shown() &&
        app::allow_list::opener_url_allowed(url)) {
      open_later(url);
    }
    return S_OK;
  }
  document_current_ = false;
  return S_OK;
}

HRESULT PageAdapter::on_permission_requested(ICoreWebView2PermissionRequestedEventArgs* args) {
  return args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
}

HRESULT PageAdapter::on_download_starting(ICoreWebView2DownloadStartingEventArgs* args) {
  // Handled as well: the runtime shows no download dialog or bubble for it.
  args->put_Handled(TRUE);
  return args->put_Cancel(TRUE);
}

bool PageAdapter::on_content_loading(ICoreWebView2ContentLoadingEventArgs* args) {
  BOOL error_page = FALSE;
  if (args && FAILED(args->get_IsErrorPage(&error_page))) error_page = TRUE;
  document_current_ = !error_page && target_ != nullptr && is_own(target_->current_uri());
  return document_current_;
}

void PageAdapter::evaluate(const std::string& script) {
  if (own_page_shown()) target_->execute_script(widen(script));
}

}  // namespace corvane::shell::win
