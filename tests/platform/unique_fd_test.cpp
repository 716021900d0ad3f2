#include "platform/linux/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

namespace corvane::platform {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

int open_null() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

// Each descriptor is closed exactly once, by whichever owner holds it last:
// a moved-from owner closes nothing, moving onto an owner closes what it
// held, and a descriptor given up with release() stays open.
TEST(UniqueFd, ClosesWhatItHoldsOnceAndNothingElse) {
  const int first = open_null();
  const int second = open_null();
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  {
    UniqueFd a(first);
    UniqueFd b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), first);
    UniqueFd c(second);
    c = std::move(b);  // closes `second`
    EXPECT_FALSE(is_open(second));
    EXPECT_TRUE(is_open(first));
    auto& same = c;
    c = std::move(same);  // onto itself: keeps it
    EXPECT_TRUE(is_open(first));
    EXPECT_EQ(c.get(), first);
  }
  EXPECT_FALSE(is_open(first));

  UniqueFd kept(open_null());
  const int raw = kept.release();
  EXPECT_FALSE(kept);
  EXPECT_TRUE(is_open(raw));
  kept.reset(raw);
  kept.reset();
  EXPECT_FALSE(is_open(raw));
}

}  // namespace
}  // namespace corvane::platform
