/*
 * Tests how a request path becomes a served asset: the path is percent-decoded, looked up under
 * several names with index.html as the last resort, and the file found is decompressed and given a
 * content type. `resolve` takes the existence test as a callback, so the lookup order is checked
 * without a table, while `serve` runs the whole way against one. Falling back to the index counts
 * as success, so a missing script yields the HTML page and not an error.
 */
#include "app/assets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Declared outside the namespaces below, since inside them it would name a different function.
const corvane::app::assets::Table& fixture_assets();

namespace corvane::app::assets {
namespace {

TEST(AssetResolve, FollowsTheLookupOrder) {
  const std::set<std::string> stored{"index.html",    "about.html", "docs/index.html",
                                     "assets/app.js", "café.txt",   "a b.css"};
  const auto exists = [&](std::string_view p) { return stored.contains(std::string(p)); };
  struct Case {
    std::string_view request;
    std::string_view served;
  };
  // `/docs` shows the order: `docs` is not stored, nor is `docs.html`, so `docs/index.html` is
  // served. `/about/` first loses its slash and then matches as `about.html`.
  const Case cases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"//", "index.html"},  // only one trailing "/" is dropped
      {"/index.html", "index.html"},
      {"/about", "about.html"},  // path + ".html"
      {"/about/", "about.html"},
      {"/docs", "docs/index.html"},  // path + "/index.html"
      {"/assets/app.js", "assets/app.js"},
      {"/assets/index-missing.js", "index.html"},  // unknown files fall back to the page
      {"/catalogue/app/12", "index.html"},         // the page's own routes
      {"/caf%C3%A9.txt", "café.txt"},
      {"/a%20b.css", "a b.css"},
      {"/%zz", "index.html"},  // a malformed escape stays as it is
  };
  for (const auto& c : cases) {
    auto got = resolve(c.request, exists);
    ASSERT_TRUE(got.has_value()) << c.request;
    EXPECT_EQ(*got, c.served) << c.request;
  }
}

TEST(AssetResolve, InvalidUtf8IsReplacedBeforeLookup) {
  std::string asked;
  auto got = resolve("/x%FF.js", [&](std::string_view p) {
    // Only the first path asked for is kept, as later calls are for the fallback names. Byte FF
    // cannot occur in UTF-8, so it arrives as U+FFFD, the bytes EF BF BD.
    if (asked.empty()) asked = p;
    return false;
  });
  EXPECT_EQ(asked, "x\xEF\xBF\xBD.js");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), "asset not found: x\xEF\xBF\xBD.js");
}

TEST(AssetResolve, FailsWhenNotEvenTheIndexExists) {
  auto got = resolve("/missing", [](std::string_view) { return false; });
  ASSERT_FALSE(got.has_value());
  // The error names the decoded request, not index.html, which was tried last.
  EXPECT_EQ(got.error(), "asset not found: missing");
}

TEST(AssetContentType, ByFileKind) {
  EXPECT_EQ(content_type_for("index.html"), "text/html");
  EXPECT_EQ(content_type_for("assets/index-1.js"), "text/javascript");
  EXPECT_EQ(content_type_for("assets/index-1.css"), "text/css");
  EXPECT_EQ(content_type_for("icons.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("blob.bin"), "application/octet-stream");
}

TEST(EmbeddedTable, EveryFixtureFileIsFoundAndDecompresses) {
  const Table& table = fixture_assets();
  // Adding or removing a fixture file means changing this count.
  EXPECT_EQ(table.count, 7u);
  struct Case {
    std::string_view request;
    std::string_view body;
    std::string_view type;
  };
  // The last row asks for a missing `.js` file and gets the index as text/html: the type follows
  // the file served, not the one requested.
  const Case cases[] = {
      {"/", "<!doctype html><title>fixture</title>\n", "text/html"},
      {"/assets/index-abc123.js", "console.log(\"fixture\");\n", "text/javascript"},
      {"/assets/index-abc123.css", "body{color:#fff}\n", "text/css"},
      {"/favicon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n", "image/svg+xml"},
      {"/about", "<p>about</p>\n", "text/html"},
      {"/docs/", "<p>docs</p>\n", "text/html"},
      {"/caf%C3%A9.txt", "caf\xC3\xA9\n", "text/plain"},
      {"/assets/index-zzz.js", "<!doctype html><title>fixture</title>\n", "text/html"},
  };
  for (const auto& c : cases) {
    auto got = serve(table, c.request);
    ASSERT_TRUE(got.has_value()) << c.request << ": " << got.error();
    EXPECT_EQ(got->body, c.body) << c.request;
    EXPECT_EQ(got->content_type, c.type) << c.request;
  }
  // Keys that hash to an occupied slot must still not match.
  EXPECT_EQ(table.find("index.htm"), nullptr);
  // Only `resolve` turns an empty path into index.html; the table itself has no such key.
  EXPECT_EQ(table.find(""), nullptr);
}

TEST(EmbeddedTable, CorruptDataIsAnErrorNotACrash) {
  const unsigned char garbage[] = {0xFF, 0xFF, 0xFF, 0xFF};
  // The entry exists under the index's name but its bytes are not valid compressed data, so the
  // lookup succeeds and decompression is what fails.
  const Entry entries[] = {{"index.html", garbage, sizeof garbage}};
  const std::uint32_t seeds[] = {0};
  const Table table{entries, seeds, 1};
  auto got = serve(table, "/");
  ASSERT_FALSE(got.has_value());
  // This wording sets the failure apart from `asset not found`.
  EXPECT_NE(got.error().find("embedded asset"), std::string::npos);
}

}  // namespace
}  // namespace corvane::app::assets
