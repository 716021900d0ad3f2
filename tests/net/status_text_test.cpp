/*
 * Checks that status codes become text: the number, then its phrase or a fixed marker.
 */
#include "net/status_text.h"

#include <gtest/gtest.h>

namespace corvane::net {
namespace {

TEST(StatusText, StandardPhraseOrUnknownMarker) {
  // 299 and 599 show that a code within a standard class still gets the marker.
  const std::pair<int, const char*> cases[] = {
      {200, "200 OK"},
      {302, "302 Found"},
      {403, "403 Forbidden"},
      {404, "404 Not Found"},
      {503, "503 Service Unavailable"},
      {599, "599 <unknown status code>"},
      {299, "299 <unknown status code>"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(status_text(code), text) << code;
}

}  // namespace
}  // namespace corvane::net
