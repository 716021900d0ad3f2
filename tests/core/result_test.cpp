/*
 * Checks that a Result made from fail() keeps its message.
 */
#include "core/result.h"

#include <gtest/gtest.h>

namespace corvane {

TEST(Result, FailCarriesTheTextUnchanged) {
  Result<int> r = fail("APPDATA not set");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "APPDATA not set");
}

}  // namespace corvane
