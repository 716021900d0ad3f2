/*
 * Tests two gates. `check` decides whether a caller may run an operation, by the operation's exact
 * name, the window label and an origin flag; `opener_url_allowed` decides whether a URL may be
 * opened, by its scheme and form. Both are driven by tables of inputs and expected verdicts.
 * Refusal texts are compared in full, so rewording one breaks these tests.
 */
#include "app/allow_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace corvane::app::allow_list {
namespace {

// The one caller that is granted anything below. Changing either the label or the flag alone turns
// `app.version` into a refusal.
const Caller kMainPage{"main", true};

TEST(AllowList, GrantsTheGroupsTheLauncherDeclares) {
  std::size_t total = 0;
  std::set<std::string_view> unique;
  for (const auto& g : groups()) {
    total += g.operations.size();
    unique.insert(g.operations.begin(), g.operations.end());
  }
  // An operation listed in two groups counts twice in the total but once in the set, giving for
  // example 101 against 100. The fixed total makes adding or removing a grant fail here until the
  // number is changed as well.
  EXPECT_EQ(total, 101u);
  EXPECT_EQ(unique.size(), total) << "an operation is listed twice";
}

TEST(AllowList, DecidesByOperationWindowAndOrigin) {
  struct Case {
    std::string_view op;
    Caller caller;
    bool allowed;
  };
  const Case cases[] = {
      {"app.version", kMainPage, true},
      {"event.listen", kMainPage, true},
      {"event.unlisten", kMainPage, true},
      {"deep_link.get_current", kMainPage, true},
      {"opener.open_url", kMainPage, true},
      {"updater.check", kMainPage, true},
      {"updater.download_and_install", kMainPage, true},
      {"window.toggle_maximize", kMainPage, true},
      // Resizing, closing, showing or focusing a window is not granted, nor
      // registering the scheme or clearing browsing data.
      {"window.set_size", kMainPage, false},
      {"window.close", kMainPage, false},
      {"window.set_focus", kMainPage, false},
      {"deep_link.register", kMainPage, false},
      {"webview.clear_all_browsing_data", kMainPage, false},
      {"App.version", kMainPage, false},
      {"app.version ", kMainPage, false},
      // Another window, or a page from elsewhere, gets nothing.
      {"app.version", {"second", true}, false},
      {"app.version", {"main", false}, false},
  };
  for (const auto& c : cases) {
    const auto decided = check(c.op, c.caller);
    EXPECT_EQ(decided.has_value(), c.allowed) << c.op << " in " << c.caller.window_label;
    // The error is read only when there is one; a wrongly granted operation has already failed the
    // line above.
    if (!c.allowed && !decided) {
      EXPECT_EQ(decided.error(), "Command " + std::string(c.op) + " not allowed by ACL");
    }
  }
}

TEST(OpenerScope, AllowsWebMailAndPhoneLinksOnly) {
  struct Case {
    std::string_view url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://corvane.example/reset-password", true},
      {"http://127.0.0.1:8787/api/auth/google?mode=launcher", true},
      {"mailto:help@corvane.example", true},
      {"tel:+15550100", true},
      {"corvane://auth?token=abc", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/", false},
      {"https:example.com", false},
      {"https:///path", false},
      {"https://user@/path", false},
      {"", false},
      // No white space or control character anywhere, even where a browser
      // would drop or trim it.
      {"https://corvane.example/a\nb", false},
      {"https://corvane.example/a\tb", false},
      {"https://corvane.example/a b", false},
      {" https://corvane.example/", false},
      {"https://corvane.example/\x7f", false},
      {"https://corvane.example/\xc2\xa0", false},      // no-break space
      {"https://corvane.example/\xe2\x80\xa8", false},  // line separator
      {"https://corvane.example/\xc2\x85", false},      // next line
      {"mailto:a@b.example\r\nBcc:c@d.example", false},
  };
  for (const auto& c : cases) EXPECT_EQ(opener_url_allowed(c.url), c.allowed) << c.url;
  // What is opened is the URL as the parser writes it.
  EXPECT_EQ(opener_url("HTTPS://corvane.example/a\"b\xc3\xa9"), "https://corvane.example/a%22b%C3%A9");
  // Nothing here needs encoding, so the text comes back unchanged. In the web link above, the
  // scheme is lower-cased, the quote becomes %22 and the two bytes of the accented letter become
  // %C3%A9.
  EXPECT_EQ(opener_url("tel:+15550100"), "tel:+15550100");
  // An empty second argument leaves out the ` with ...` ending.
  EXPECT_EQ(opener_refusal("corvane://x", ""), "Not allowed to open url corvane://x");
  EXPECT_EQ(opener_refusal("file:///a", "firefox"), "Not allowed to open url file:///a with firefox");
}

}  // namespace
}  // namespace corvane::app::allow_list
