// Serving the page, whatever the web view: the own origin's requests answered
// from the fixture page's asset table, everything else a 404.
#include "shell/page_files.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/build_config.h"
#include "shell/content_security_policy.h"
#include "shell/page_origin.h"
#include "shell/page_recovery.h"

// Declared here at global scope: inside the namespaces below, the same declaration would name a
// different function, one local to this file.
const corvane::app::assets::Table& fixture_assets();

namespace corvane::shell {
namespace {

// A path on the own origin that names no asset still answers 200 with index.html, so the page can
// route it itself: /catalogue/some/route does, and so does the path climbing with "..". A foreign
// URI never reaches that fallback, and its 404 quotes the whole URI.
TEST(PageFiles, OwnOriginIsServedFromTheAssetTableAndAnythingElseIsNotFound) {
  const std::string origin(page_origin());
  const std::string index = "<!doctype html><title>fixture";
  struct Case {
    std::string uri;
    int status;
    // Both are prefixes: "text/html" also matches a type with a charset after it, and an empty
    // body_start matches any body, which is why the loop checks separately that the body is not
    // empty.
    std::string type, body_start;
  } cases[] = {
      {origin + "/", 200, "text/html", index},
      {origin, 200, "text/html", index},
      {origin + "/index.html?x=1#top", 200, "text/html", index},
      {origin + "/assets/index-abc123.js", 200, "text/javascript", ""},
      {origin + "/catalogue/some/route", 200, "text/html", index},
      {origin + "/../../windows/win.ini", 200, "text/html", index},
      {origin + "/%2e%2e%5cwin.ini%00", 200, "text/html", index},
      {"https://example.com/index.html", 404, "text/plain",
       "asset not found: https://example.com/index.html"},
      {origin + ".example.com/", 404, "text/plain", "asset not found: " + origin + ".example.com/"},
  };
  for (const auto& c : cases) {
    const PageResponse answer = answer_page_request(fixture_assets(), c.uri);
    EXPECT_EQ(answer.status, c.status) << c.uri;
    EXPECT_EQ(answer.reason(), c.status == 200 ? "OK" : "Not Found") << c.uri;
    EXPECT_TRUE(answer.content_type.starts_with(c.type)) << c.uri << ": " << answer.content_type;
    EXPECT_TRUE(answer.body.starts_with(c.body_start)) << c.uri << ": " << answer.body.substr(0, 80);
    EXPECT_FALSE(answer.body.empty()) << c.uri;
    // Every answer, a 404 among them, carries the policy, and nothing else.
    using Header = std::pair<std::string, std::string>;
    EXPECT_EQ(answer.headers, (std::vector<Header>{{"Content-Security-Policy", content_security_policy()}}))
        << c.uri;
  }

  // Without even index.html, the lookup's error text comes back as a 404.
  const app::assets::Table empty{nullptr, nullptr, 0};
  // /app would normally fall back to index.html. With no entries that second lookup misses too,
  // and the error names the path asked for, without its leading slash.
  const PageResponse missing = answer_page_request(empty, page_url("/app"));
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.content_type, "text/plain; charset=utf-8");
  EXPECT_EQ(missing.body, "asset not found: app");
}

TEST(PageFiles, TheFailurePageIsBuiltInWhenThePageHasNoneAndNeedsNothingThePolicyRefuses) {
  const PageResponse answer =
      answer_page_request(fixture_assets(), page_url("/window-stopped.html?from=loss"));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.content_type, "text/html; charset=utf-8");
  // Status and type would look the same if index.html had been served as the fallback, so it is
  // the heading that proves the built-in page answered, with the query ignored.
  EXPECT_NE(answer.body.find("<h1>Corvane's window stopped working.</h1>"), std::string::npos) << answer.body;
  EXPECT_NE(answer.body.find("<a href=\"/\" autofocus>Reload</a>"), std::string::npos) << answer.body;
  // No inline style or script, which the policy would refuse: its style
  // sheet comes from the own origin, built in as well.
  for (const char* refused : {"<style", "style=", "<script", "onclick", "<form"})
    EXPECT_EQ(answer.body.find(refused), std::string::npos) << refused << " in " << answer.body;
  EXPECT_NE(answer.body.find("<link rel=\"stylesheet\" href=\"/window-stopped.css\">"), std::string::npos);
  // A path the built-in pages did not know would come back as index.html with status 200; the
  // text/css check is what tells the two apart.
  const PageResponse style = answer_page_request(fixture_assets(), page_url(kFailureStylePath));
  EXPECT_EQ(style.status, 200);
  EXPECT_EQ(style.content_type, "text/css; charset=utf-8");
  EXPECT_TRUE(style.body.starts_with("body{")) << style.body;
}

TEST(PageFiles, ThePolicyAllowsTheOwnOriginAndTheServiceAndClosesTheRest) {
  const std::string policy = content_security_policy();
  // The semicolon after 'self' is part of the match: it fails if a further source is added to the
  // script or style directive.
  for (const char* directive :
       {"default-src 'none'", "script-src 'self';", "style-src 'self';", "frame-src 'none'",
        "frame-ancestors 'none'", "object-src 'none'", "base-uri 'none'", "form-action 'none'"})
    EXPECT_NE(policy.find(directive), std::string::npos) << directive << " missing from " << policy;
  EXPECT_NE(policy.find("connect-src 'self' " + std::string(build::kServiceBaseUrl)), std::string::npos)
      << policy;
  // One search covers every directive, for 'unsafe-inline' and 'unsafe-eval' alike.
  EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
}

}  // namespace
}  // namespace corvane::shell
