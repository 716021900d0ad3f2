// The web view adapter against test doubles of the WebView2 event arguments:
// calls in and replies out, the own origin's assets, new-window requests and
// host events. The real runtime is not needed (nor present under Wine). What
// the shared front decides for both platforms (which origin is own, the size
// and Unicode checks on bytes, which asset answers) is tested in tests/shell;
// here, what the WebView2 transport adds to it.
#include <windows.h>
// windows.h must come first.
#include <WebView2.h>
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../bridge/delivery_script.h"
#include "bridge/host.h"
#include "core/json.h"
#include "platform/windows/wide.h"
#include "shell/content_security_policy.h"
#include "shell/page_calls.h"
#include "shell/windows/page_adapter.h"

// The asset table given to each adapter. The tests count on it holding index.html and
// assets/index-abc123.js.
const corvane::app::assets::Table& fixture_assets();

using namespace corvane;
using platform::win::narrow;
using platform::win::widen;
using shell::win::PageAdapter;

namespace {

// Copies the text with its terminator into memory from CoTaskMemAlloc, which the receiver of a COM
// string frees with CoTaskMemFree. L"GET" takes 4 units of 2 bytes, so 8 bytes. Each call gives a
// new copy, because the receiver owns what it gets.
LPWSTR co_copy(const std::wstring& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  std::memcpy(out, text.c_str(), bytes);
  return out;
}

// A COM interface has no virtual destructor, by design, and none of these doubles
// is deleted through one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// IUnknown for doubles that live on the test's stack.
template <class I>
struct Unknown : I {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // References are not counted: Release never deletes, as the object belongs to the test's scope.
  // A pointer kept beyond that scope would dangle, however many references were taken.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// One message from the page. The source is the address of the document that sent it, set apart
// from Page::uri, so a test can make the two differ. With is_string false the string getter fails
// with E_INVALIDARG, as WebView2 does for a message posted as an object.
struct MessageArgs final : Unknown<ICoreWebView2WebMessageReceivedEventArgs> {
  std::wstring source, text;
  bool is_string = true;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
    *out = co_copy(source);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override {
    *out = co_copy(L"\"\"");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
    *out = nullptr;
    if (!is_string) return E_INVALIDARG;
    *out = co_copy(text);
    return S_OK;
  }
};

// A GET without a body: get_Content succeeds with a null stream, while get_Headers fails. The URI
// is the only part that a test varies.
struct Request final : Unknown<ICoreWebView2WebResourceRequest> {
  std::wstring uri;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    *out = co_copy(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* out) override {
    *out = co_copy(L"GET");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
};

// Matters only by its address, which the test compares with what put_Response received. Status,
// headers and body are recorded by Environment when the response is made, so every method here can
// refuse.
struct Response final : Unknown<ICoreWebView2WebResourceResponse> {
  HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR) override { return E_NOTIMPL; }
};

// The response stays null until the adapter calls put_Response, which shows a request left
// unanswered. The pointer is stored without AddRef; it points into the Environment of the same
// test.
struct ResourceArgs final : Unknown<ICoreWebView2WebResourceRequestedEventArgs> {
  Request request;
  ICoreWebView2WebResourceResponse* response = nullptr;
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
    *out = &request;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** out) override {
    *out = response;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
    response = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) override {
    *out = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
    return S_OK;
  }
};

// Records the one response the adapter makes: status, headers and the body
// read back from the stream it handed over.
struct Environment final : Unknown<ICoreWebView2Environment> {
  Response response;
  int status = 0;
  std::wstring reason, headers;
  std::string body;
  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2Controller(HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status_code,
                                                      LPCWSTR reason_phrase, LPCWSTR header_text,
                                                      ICoreWebView2WebResourceResponse** out) override {
    status = status_code;
    reason = reason_phrase;
    headers = header_text;
    // Reads until a call yields no bytes, since Read may report success at the end of the stream
    // too. A body of 5000 bytes arrives as 4096 and then 904. The text is appended, so each
    // request needs an Environment of its own.
    char buffer[4096];
    ULONG read = 0;
    while (SUCCEEDED(content->Read(buffer, sizeof buffer, &read)) && read > 0) body.append(buffer, read);
    *out = &response;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* out) override {
    *out = co_copy(L"test");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
      ICoreWebView2NewBrowserVersionAvailableEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
};

// The test sets uri and user; the adapter's decision comes back in handled and new_window. Both
// start as an untouched request would have them, so a handler that does nothing is noticed.
struct NewWindowArgs final : Unknown<ICoreWebView2NewWindowRequestedEventArgs> {
  std::wstring uri;
  BOOL user = TRUE;
  BOOL handled = FALSE;
  ICoreWebView2* new_window = nullptr;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    *out = co_copy(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* value) override {
    new_window = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** out) override {
    *out = new_window;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override {
    *out = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override {
    *out = user;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures**) override { return E_NOTIMPL; }
};

// A navigation goes ahead unless the handler calls put_Cancel, so cancel starts as FALSE. It is
// never a redirect, and its id is the same 1 that LoadingArgs reports.
struct NavigationArgs final : Unknown<ICoreWebView2NavigationStartingEventArgs> {
  std::wstring uri;
  BOOL user = TRUE;
  BOOL cancel = FALSE;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    *out = co_copy(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override {
    *out = user;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* out) override {
    *out = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override {
    *out = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override {
    *out = 1;
    return S_OK;
  }
};

// The start of a document's loading. With error_page set, it stands for the runtime's own error
// page shown in place of the document asked for.
struct LoadingArgs final : Unknown<ICoreWebView2ContentLoadingEventArgs> {
  BOOL error_page = FALSE;
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* out) override {
    *out = error_page;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override {
    *out = 1;
    return S_OK;
  }
};

#pragma GCC diagnostic pop

// Stands in for the web view: keeps the replies and scripts sent to it in order and runs none of
// them. Tests change uri to put the web view on another page without a navigation event.
struct Page final : shell::win::PageTarget {
  std::wstring uri = L"https://corvane.invalid/";
  std::vector<std::wstring> posted, scripts;
  std::wstring current_uri() override { return uri; }
  void post_json(const std::wstring& json) override { posted.push_back(json); }
  void execute_script(const std::wstring& script) override { scripts.push_back(script); }
};

// The shell's part of the bridge's window, forwarding scripts to the adapter.
struct Window final : bridge::WindowControl {
  // Null until the fixture's constructor has built the adapter: the host needs the window first,
  // and the adapter needs the host. The host must therefore not evaluate a script while it is
  // being created.
  PageAdapter* adapter = nullptr;
  void evaluate(const std::string& script) override { adapter->evaluate(script); }
  void toggle_maximize() override {}
  void focus() override {}
  void exit(int) override {}
  std::string shell_version() const override { return "test"; }
};

// Joins a real bridge host to the adapter, with doubles for the web view, the opener and the main
// loop. A call goes from post through the adapter and the task queue to the host, and its reply
// ends in page.posted. Events go from the host through Window and the adapter to page.scripts.
// Queued tasks wait for run_posted, so a test can look at the state before and after them.
class PageAdapterTest : public ::testing::Test {
 protected:
  PageAdapterTest() {
    bridge::HostServices services;
    // The version is what app.version answers, so the tests that expect "0.4.0" depend on it.
    services.app = {"Corvane", "0.4.0", "com.corvane.app"};
    services.deep_links = &links;
    host = bridge::Host::create(std::move(services), &window);
    adapter = std::make_shared<PageAdapter>(
        host, &fixture_assets(), &page,
        [this](const std::string& url) {
          // Only notes the address and reports success; no browser is started.
          opened.push_back(url);
          return Result<void>{};
        },
        [this](std::function<void()> task) { posted.push_back(std::move(task)); });
    window.adapter = adapter.get();
  }

  // Runs what the adapter posted, as the main loop would after the handler.
  void run_posted() {
    // Each task is moved out and erased before it runs, because it may post another, and a
    // push_back could move the vector's elements while one of them is running. Tasks added this
    // way run in the same call, after those already waiting.
    while (!posted.empty()) {
      auto task = std::move(posted.front());
      posted.erase(posted.begin());
      task();
    }
  }

  // Posts one message as the page would and returns what came back.
  std::vector<Json> post(const std::wstring& text, const std::wstring& source = L"https://corvane.invalid/") {
    MessageArgs args;
    args.source = source;
    args.text = text;
    // Drops the replies to earlier messages, so the result belongs to this one alone. Scripts and
    // opened addresses are kept.
    page.posted.clear();
    EXPECT_EQ(adapter->on_web_message(&args), S_OK);
    inline_replies = page.posted.size();
    run_posted();
    std::vector<Json> replies;
    for (const auto& json : page.posted) replies.push_back(Json::parse(narrow(json)));
    return replies;
  }

  // Members are destroyed in reverse order, so links, window and page, to which the host and the
  // adapter hold plain pointers, are declared before these two.
  app::DeepLinks links{"corvane"};
  Window window;
  Page page;
  std::shared_ptr<bridge::Host> host;
  std::shared_ptr<PageAdapter> adapter;
  std::vector<std::string> opened;
  std::vector<std::function<void()>> posted;
  std::size_t inline_replies = 0;  // replies sent before the posted tasks ran
};

TEST_F(PageAdapterTest, CallFromTheOwnPageIsAnsweredOnceUnderItsId) {
  auto replies = post(L"k3.7:{\"cmd\":\"app.version\",\"args\":{}}");
  // The call runs after the message handler has returned, never inside it.
  EXPECT_EQ(inline_replies, 0u);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["id"], "k3.7");
  // The reply is JSON text inside a JSON message, hence the second parse: the outer object holds
  // the id and the text, the inner one "ok" or "err".
  const Json reply = Json::parse(replies[0]["reply"].get<std::string>());
  EXPECT_EQ(reply["ok"], "0.4.0");
}

TEST_F(PageAdapterTest, BadAndForeignMessagesGetAnErrorOrNothing) {
  const std::wstring call = L"{\"cmd\":\"app.version\"}";
  // Over the limit in UTF-16 units, and so in bytes; and under it in units
  // but over it in bytes (three per unit).
  const std::wstring huge = L"a.1:\"" + std::wstring(shell::kMaxCallBytes, L'x') + L"\"";
  // The euro sign is one UTF-16 unit and three bytes in UTF-8. With 16 MiB = 16,777,216 bytes, a
  // third plus one is 5,592,406 units, which become 16,777,218 bytes: over the limit by the text
  // alone.
  const std::wstring wide = L"a.1:\"" + std::wstring(shell::kMaxCallBytes / 3 + 1, L'\x20AC') + L"\"";
  // In the first case only the message's source is foreign; page.uri is still the own page, so the
  // refusal can be delivered and seen. The surrogates D83D DE00 form one character as a pair and
  // pass, while either half alone has no UTF-8 form and is refused.
  struct Case {
    const char* name;
    std::wstring text;
    std::wstring source;
    const char* error;  // nullptr: nothing comes back; "": the call runs
  } cases[] = {
      {"other origin", L"a.1:" + call, L"https://example.com/", "Command app.version not allowed by ACL"},
      {"a pair of surrogates", L"a.1:{\"cmd\":\"app.version\",\"args\":{\"x\":\"\xD83D\xDE00\"}}",
       L"https://corvane.invalid/", ""},
      {"lone high surrogate", L"a.1:{\"cmd\":\"\xD800\"}", L"https://corvane.invalid/",
       "malformed call: not valid Unicode"},
      {"lone low surrogate", L"a.1:{\"cmd\":\"x\xDE00\"}", L"https://corvane.invalid/",
       "malformed call: not valid Unicode"},
      {"over 16 MiB", huge, L"https://corvane.invalid/", "malformed call: larger than 16 MiB"},
      {"over 16 MiB once in UTF-8", wide, L"https://corvane.invalid/", "malformed call: larger than 16 MiB"},
      {"no id", call, L"https://corvane.invalid/", nullptr},
      {"id with other characters", L"a\"b:" + call, L"https://corvane.invalid/", nullptr},
  };
  for (const auto& c : cases) {
    auto replies = post(c.text, c.source);
    // Without a usable id there is nothing to address an answer to, so even an error would be
    // wrong here.
    if (!c.error) {
      EXPECT_TRUE(replies.empty()) << c.name;
      continue;
    }
    // An ASSERT, because replies[0] below must exist; a failure leaves the whole test and skips
    // the remaining cases.
    ASSERT_EQ(replies.size(), 1u) << c.name;
    EXPECT_EQ(replies[0]["id"], "a.1") << c.name;
    const Json reply = Json::parse(replies[0]["reply"].get<std::string>());
    if (*c.error) {
      // The default makes a reply without this key compare as an empty text, so it fails under the
      // case's name instead of throwing.
      EXPECT_EQ(reply.value("err", ""), c.error) << c.name;
    } else {
      EXPECT_EQ(reply.value("ok", ""), "0.4.0") << c.name;
    }
  }

  // A message that is not a string has no id to answer.
  MessageArgs object;
  object.source = L"https://corvane.invalid/";
  object.is_string = false;
  page.posted.clear();
  adapter->on_web_message(&object);
  EXPECT_TRUE(page.posted.empty());
}

TEST_F(PageAdapterTest, NoReplyOrEventReachesAPageThatIsNoLongerTheOwnOne) {
  // The message below still names the own page as its source. Only the address the web view
  // reports has changed, as when the page is left between a call and its reply.
  page.uri = L"https://example.com/";
  EXPECT_TRUE(post(L"a.1:{\"cmd\":\"app.version\"}").empty());
  adapter->evaluate("1");
  EXPECT_TRUE(page.scripts.empty());
}

TEST_F(PageAdapterTest, HostEventsReachThePageAsScripts) {
  auto listened = post(L"a.1:{\"cmd\":\"event.listen\",\"args\":{\"event\":\"download-progress\"}}");
  ASSERT_EQ(listened.size(), 1u);
  // No run_posted follows: the event passes through Window and the adapter to execute_script
  // before emit returns.
  host->emit("download-progress", Json{{"slug", "demo"}, {"pct", 50}});
  ASSERT_EQ(page.scripts.size(), 1u);
  // The script is turned back into the list of events it delivers, each a pair of name and
  // payload, so the test does not depend on the script's wording.
  EXPECT_EQ(bridge::delivered(narrow(page.scripts[0])),
            Json::parse(R"([["download-progress",{"slug":"demo","pct":50}]])"));
}

TEST_F(PageAdapterTest, RequestsAreAnsweredWithTheFrontsResponseAndThePolicy) {
  // The query and fragment of the first address take no part in finding the asset. The foreign
  // address gets a 404 of the adapter's own, because WebView2 would send a request without a
  // response on to the network.
  struct Case {
    const char* uri;
    int status;
    const char* reason;
    const char* type;
    const char* body_start;
  } cases[] = {
      {"https://corvane.invalid/index.html?x=1#top", 200, "OK", "text/html", "<!doctype html><title>fixture"},
      {"https://corvane.invalid/assets/index-abc123.js", 200, "OK", "text/javascript", ""},
      {"https://example.com/index.html", 404, "Not Found", "text/plain",
       "asset not found: https://example.com/index.html"},
  };
  for (const auto& c : cases) {
    ResourceArgs args;
    args.request.uri = widen(c.uri);
    Environment environment;
    ASSERT_EQ(adapter->on_resource_request(&environment, &args), S_OK) << c.uri;
    // Shows that the response just made was also handed to the event; making it alone would not
    // answer the request.
    EXPECT_EQ(args.response, &environment.response) << c.uri;
    EXPECT_EQ(environment.status, c.status) << c.uri;
    EXPECT_EQ(narrow(environment.reason), c.reason) << c.uri;
    const std::string headers = narrow(environment.headers);
    // Compares only the beginning, so a parameter such as a charset may follow the type.
    EXPECT_TRUE(headers.starts_with(std::string("Content-Type: ") + c.type)) << c.uri << ": " << headers;
    // The policy goes with every answer, the 404 as well, as a header line
    // of its own after the type.
    EXPECT_TRUE(headers.ends_with("\r\nContent-Security-Policy: " + shell::content_security_policy()))
        << c.uri << ": " << headers;
    // The first and the last line break are the same one, so there are exactly two header lines
    // and no stray break inside the policy.
    EXPECT_EQ(headers.find("\r\n"), headers.rfind("\r\n")) << c.uri << ": " << headers;
    EXPECT_TRUE(environment.body.starts_with(c.body_start))
        << c.uri << ": " << environment.body.substr(0, 80);
    // The script's row expects an empty beginning, which any body meets; this check is what makes
    // sure that its content arrived.
    EXPECT_FALSE(environment.body.empty()) << c.uri;
  }
}

TEST_F(PageAdapterTest, NewWindowsAreNeverCreatedAndOnlyAllowedLinksGoToTheOpener) {
  // Each refused row breaks one condition: no user action behind the request, a file: or
  // javascript: address, or a foreign page doing the asking. The last row repeats the address of
  // the first, so only the page makes the difference.
  struct Case {
    const wchar_t* uri;
    BOOL user;
    const wchar_t* page_uri;
    bool opened;
  } cases[] = {
      {L"https://example.com/help", TRUE, L"https://corvane.invalid/", true},
      {L"mailto:help@example.com", TRUE, L"https://corvane.invalid/", true},
      {L"https://example.com/popup", FALSE, L"https://corvane.invalid/", false},
      {L"file:///C:/Windows/win.ini", TRUE, L"https://corvane.invalid/", false},
      {L"javascript:alert(1)", TRUE, L"https://corvane.invalid/", false},
      {L"https://example.com/help", TRUE, L"https://example.com/", false},
  };
  for (const auto& c : cases) {
    opened.clear();
    page.uri = c.page_uri;
    NewWindowArgs args;
    args.uri = c.uri;
    args.user = c.user;
    EXPECT_EQ(adapter->on_new_window(&args), S_OK);
    // Required for refused requests as well: left unhandled, WebView2 would open a window of its
    // own.
    EXPECT_TRUE(args.handled) << narrow(c.uri);
    EXPECT_EQ(args.new_window, nullptr);
    // The opener runs after the handler has returned.
    EXPECT_TRUE(opened.empty());
    run_posted();
    EXPECT_EQ(opened.size(), c.opened ? 1u : 0u) << narrow(c.uri);
  }
}

TEST_F(PageAdapterTest, OnlyOwnPagesAreNavigatedToAndUsersForeignLinksGoToTheOpener) {
  // The host has to match as a whole: corvane.invalid.example.com merely begins like the own one,
  // so it is cancelled and, as a user's https link, opened outside. Cancelling does not depend on
  // the user, opening does: the same docs address is cancelled in both rows but opened in one.
  struct Case {
    const wchar_t* uri;
    BOOL user;
    bool cancelled;
    bool opened;
  } cases[] = {
      {L"https://corvane.invalid/window-stopped.html", FALSE, false, false},
      {L"https://example.com/docs", TRUE, true, true},
      {L"https://example.com/docs", FALSE, true, false},
      {L"file:///C:/Users/me/Desktop/dropped.txt", TRUE, true, false},
      {L"https://corvane.invalid.example.com/", TRUE, true, true},
      {L"corvane://auth?token=x", TRUE, true, false},
  };
  for (const auto& c : cases) {
    page.uri = L"https://corvane.invalid/";
    // Ends the navigation that the row before may have left under way. The address is put back
    // first, so that it is the own page that starts loading.
    adapter->on_content_loading(nullptr);
    opened.clear();
    NavigationArgs args;
    args.uri = c.uri;
    args.user = c.user;
    EXPECT_EQ(adapter->on_navigation_starting(&args), S_OK);
    EXPECT_EQ(args.cancel == TRUE, c.cancelled) << narrow(c.uri);
    EXPECT_TRUE(opened.empty());
    run_posted();
    EXPECT_EQ(opened.size(), c.opened ? 1u : 0u) << narrow(c.uri);
  }
}

TEST_F(PageAdapterTest, EventsReachOnlyTheCurrentOwnDocument) {
  // Once a navigation has started, a script would run in the next document,
  // whatever it is; it is dropped until an own page has started loading.
  NavigationArgs leaving;
  // Even a navigation to the own address counts as leaving: the document that the script was meant
  // for is about to go.
  leaving.uri = L"https://corvane.invalid/";
  adapter->on_navigation_starting(&leaving);
  adapter->evaluate("1");
  // Replies are held to the same rule as scripts: the message comes from the own page, yet its
  // answer is dropped while the navigation is under way.
  EXPECT_TRUE(post(L"a.1:{\"cmd\":\"app.version\"}").empty());

  LoadingArgs error_page;
  // page.uri is still the own address here, so only this flag tells the error page from the real
  // one.
  error_page.error_page = TRUE;
  EXPECT_FALSE(adapter->on_content_loading(&error_page));
  adapter->evaluate("2");

  LoadingArgs loaded;
  EXPECT_TRUE(adapter->on_content_loading(&loaded));
  adapter->evaluate("3");
  // The scripts "1" and "2" are dropped for good, not kept for the next document: once the own
  // page loads, "3" alone arrives.
  ASSERT_EQ(page.scripts.size(), 1u);
  EXPECT_EQ(page.scripts[0], L"3");
}

}  // namespace
