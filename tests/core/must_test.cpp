#include "core/must.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// A call that cannot fail ends the process, saying what failed, where it
// would otherwise go on with a wrong answer; a call that succeeded goes on.
TEST(Must, EndsTheProcessWithTheReasonOnlyWhenTheCallFailed) {
  ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
  must(true, "not shown");
  EXPECT_DEATH(must(false, "OpenSSL could not compute a SHA-256 digest"),
               "^Corvane cannot go on: OpenSSL could not compute a SHA-256 digest\n");
}

}  // namespace
}  // namespace corvane
