// Serving the page, whatever the web view: the own origin's requests answered
// from the fixture page's asset table, everything else a 404.
#include "shell/page_files.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/page_origin.h"

const corvane::app::assets::Table& fixture_assets();

namespace corvane::shell {
namespace {

TEST(PageFiles, OwnOriginIsServedFromTheAssetTableAndAnythingElseIsNotFound) {
  const std::string origin(page_origin());
  const std::string index = "<!doctype html><title>fixture";
  struct Case {
    std::string uri;
    int status;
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
  }

  // Without even index.html, the lookup's error text comes back as a 404.
  const app::assets::Table empty{nullptr, nullptr, 0};
  const PageResponse missing = answer_page_request(empty, page_url("/app"));
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.content_type, "text/plain; charset=utf-8");
  EXPECT_EQ(missing.body, "asset not found: app");
}

TEST(PageFiles, TheFailurePageIsBuiltInWhenThePageHasNone) {
  const PageResponse answer =
      answer_page_request(fixture_assets(), page_url("/window-stopped.html?from=loss"));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.content_type, "text/html; charset=utf-8");
  EXPECT_NE(answer.body.find("<h1>Corvane's window stopped working.</h1>"), std::string::npos) << answer.body;
  EXPECT_NE(answer.body.find(">Reload</button>"), std::string::npos) << answer.body;
}

}  // namespace
}  // namespace corvane::shell
