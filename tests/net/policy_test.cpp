// The transfer rules both HTTP clients share (net/policy.h): the clients'
// own tests show them applied on the wire; these pin each rule's edges.
#include "net/policy.h"

#include <gtest/gtest.h>

namespace corvane::net {
namespace {

// Calls the transfer rules directly, with no server, on inputs chosen to lie on both sides of each
// limit. Together they cover a request's course: whether its header values are acceptable, whether
// its URL may carry the token, whether a redirect is followed and which headers go along, and
// whether the final status is a success. The tests share no state, and the tables print the
// failing row's input.
TEST(Policy, WhichRedirectsAreFollowed) {
  struct Case {
    // Redirects already followed before this one: 9 permits the tenth, 10 refuses the eleventh.
    int followed;
    const char* from;
    const char* to;
    // Affects only the step from https down to http; http to http passes with it set.
    bool refuse_https_to_http;
    const char* error;  // nullptr: followed
  };
  // Schemes are compared without regard to case, as the "HTTP:" and "HTTPS:" rows show. The target
  // must already be absolute: an empty one or one without a scheme is an error and is not resolved
  // against `from`.
  const Case cases[] = {
      {0, "http://a/", "https://b/x", false, nullptr},
      {9, "http://a/", "HTTP://a/next", false, nullptr},
      {10, "http://a/", "http://a/next", false, "Maximum (10) redirects followed"},
      {0, "http://a/", "file:///etc/passwd", false, "Protocol \"file\" not supported"},
      {0, "http://a/", "ftp://a/x", false, "Protocol \"ftp\" not supported"},
      {0, "http://a/", "", false, "The redirect location could not be resolved"},
      {0, "http://a/", "//no-scheme/x", false, "The redirect location could not be resolved"},
      {0, "https://a/", "http://a/", true, "Redirect from https to http refused"},
      {0, "HTTPS://a/", "http://a/", true, "Redirect from https to http refused"},
      {0, "https://a/", "http://a/", false, nullptr},
      {0, "http://a/", "http://b/", true, nullptr},
  };
  for (const auto& c : cases) {
    const auto decided = check_redirect(c.followed, c.from, c.to, c.refuse_https_to_http);
    if (c.error) {
      EXPECT_EQ(decided, Result<void>(fail(c.error))) << c.from << " -> " << c.to;
    } else {
      EXPECT_TRUE(decided) << c.from << " -> " << c.to << ": " << decided.error();
    }
  }
}

TEST(Policy, AuthorizationGoesOnlyToTheFirstOrigin) {
  // The upper-case name shows that the credential is recognised in any letter case.
  const std::vector<Header> headers{{"AUTHORIZATION", "Bearer t"}, {"Accept", "application/json"}};
  const Origin first{"https", "a.example", "443"};
  // Joins the names in order, so one comparison shows both which headers were kept and that their
  // order did not change.
  const auto names = [](const std::vector<Header>& kept) {
    std::string out;
    for (const auto& h : kept) out += h.name + ";";
    return out;
  };
  EXPECT_EQ(names(headers_for(headers, first, first)), "AUTHORIZATION;Accept;");
  // Each origin differs from the first in just one part: scheme, host or port.
  for (const Origin& elsewhere : {Origin{"http", "a.example", "443"}, Origin{"https", "b.example", "443"},
                                  Origin{"https", "a.example", "8443"}}) {
    EXPECT_EQ(names(headers_for(headers, first, elsewhere)), "Accept;") << elsewhere.scheme << elsewhere.port;
  }
  // An address that did not parse is never trusted with the credential.
  EXPECT_EQ(names(headers_for(headers, first, std::nullopt)), "Accept;");
  // Two empty optionals compare equal, so a bare equality test of the origins would let the
  // credential through here.
  EXPECT_EQ(names(headers_for(headers, std::nullopt, std::nullopt)), "Accept;");
}

TEST(Policy, TheTokenGoesOnlyToTheServiceOriginOverHttps) {
  const struct {
    std::string_view url;
    std::string_view service;
    bool carries;
  } cases[] = {
      {"https://corvane.example/files/a.exe", "https://corvane.example", true},
      {"HTTPS://Corvane.Example:443/a?b#c", "https://corvane.example", true},
      {"https://corvane.example:0443/a", "https://corvane.example", true},
      {"https://corvane.example:8443/a", "https://corvane.example", false},
      {"http://corvane.example/a", "https://corvane.example", false},
      {"https://cdn.example/a", "https://corvane.example", false},
      {"https://corvane.example.evil.example/a", "https://corvane.example", false},
      {"https://corvane.example@evil.example/a", "https://corvane.example", false},
      {"https://user@corvane.example/a", "https://corvane.example", false},
      {"https://corvane.example\\@evil.example/a", "https://corvane.example", false},
      {"https://corvane%2eexample/a", "https://corvane.example", false},
      {"https://corvane.example/a b", "https://corvane.example", false},
      {"https://corvane.example/a\nb", "https://corvane.example", false},
      {"https:corvane.example/a", "https://corvane.example", false},
      {"ftp://corvane.example/a", "ftp://corvane.example", false},
      {"not a url", "https://corvane.example", false},
      // Plain http only where the service itself is plain http on loopback.
      {"http://127.0.0.1:8787/files/a", "http://127.0.0.1:8787", true},
      {"http://127.0.0.1:8788/files/a", "http://127.0.0.1:8787", false},
      {"http://127.0.0.2:8787/files/a", "http://127.0.0.1:8787", false},
      {"http://localhost:8787/files/a", "http://127.0.0.1:8787", false},
      {"http://localhost:8787/files/a", "http://localhost:8787", true},
      {"http://[::1]:8787/files/a", "http://[::1]:8787", true},
      {"http://corvane.example/a", "http://corvane.example", false},
      {"http://127.0.0.1.evil.example/a", "http://127.0.0.1.evil.example", false},
      {"https://127.0.0.1:8787/a", "http://127.0.0.1:8787", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(may_carry_token(c.url, c.service), c.carries) << c.url << " / " << c.service;
}

TEST(Policy, HeaderValuesCannotAddHeaders) {
  EXPECT_TRUE(check_headers({{"Authorization", "Bearer t"}}));
  for (const std::string& bad :
       {std::string("Bearer t\r\nX-Extra: 1"), std::string("t\n"), std::string("t\0x", 3)}) {
    // The bad value sits in the second header, so the check has to go through the whole list and
    // name the header at fault.
    EXPECT_EQ(check_headers({{"Accept", "*/*"}, {"Authorization", bad}}),
              Result<void>(fail("Invalid value for the Authorization header")));
  }
}

TEST(Policy, OnlyA2xxAnswerSucceeds) {
  // 199 and 300 are the nearest values outside the range, 200 and 299 its ends.
  for (int status : {199, 300, 304, 404, 500}) EXPECT_FALSE(is_success(status)) << status;
  for (int status : {200, 204, 206, 299}) EXPECT_TRUE(is_success(status)) << status;
  // The two texts differ in wording but both add the reason phrase to the status number.
  EXPECT_EQ(download_failed_text(403), "Download failed (HTTP 403 Forbidden)");
  EXPECT_EQ(update_download_failed_text(404), "Download request failed with status: 404 Not Found");
}

}  // namespace
}  // namespace corvane::net
