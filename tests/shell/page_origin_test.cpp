/*
 * Checks which URIs count as the page's own: the exact origin, or the origin followed by a slash
 * and anything after it. A bare prefix match would let in a longer host name, a port or a
 * user-info part.
 */
#include "shell/page_origin.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::shell {
namespace {

TEST(PageOrigin, OnlyTheOriginAndWhatLiesBelowItAreOwn) {
  const std::string origin(page_origin());
  // Skips the three characters of "://", leaving the host for the case that changes only the
  // scheme.
  const std::string host = origin.substr(origin.find("://") + 3);
  struct Case {
    std::string uri;
    bool own;
  } cases[] = {
      {origin, true},
      {origin + "/", true},
      {origin + "/catalogue/app?x=1#top", true},
      {origin + ".example.com/", false},
      {origin + ":8080/", false},
      {origin + "@example.com/", false},
      {origin.substr(0, origin.size() - 1) + "/", false},
      {"http://" + host + "/", false},
      {"https://example.com/" + origin, false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_own_origin(c.uri), c.own) << c.uri;
  EXPECT_EQ(page_url("/window-stopped.html"), origin + "/window-stopped.html");
}

}  // namespace
}  // namespace corvane::shell
