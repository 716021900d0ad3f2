// The free-space check before a download writes: its figures and its text.
#include "commands/disk_space.h"

#include <gtest/gtest.h>

#include "platform/disk_space.h"
#include "support/temp_folder.h"

namespace corvane::commands {
namespace {

TEST(DiskSpace, ByteCountsReadInBinaryUnitsRoundedAsAsked) {
  struct Case {
    std::uint64_t bytes;
    const char* down;
    const char* up;
  };
  // Below 1024 the count stays in whole bytes; above, one decimal is cut or raised. 1025 / 1024 is
  // just over 1.0, giving 1.0 down and 1.1 up, while 1572864 is exactly 1.5 MiB both ways. The
  // largest 64-bit count must round up to 16.0 EiB without wrapping.
  const Case cases[] = {
      {0, "0 bytes", "0 bytes"},
      {1, "1 byte", "1 byte"},
      {1023, "1023 bytes", "1023 bytes"},
      {1024, "1.0 KiB", "1.0 KiB"},
      {1025, "1.0 KiB", "1.1 KiB"},
      {1572864, "1.5 MiB", "1.5 MiB"},
      {67108864 - 1, "63.9 MiB", "64.0 MiB"},
      {1073741824, "1.0 GiB", "1.0 GiB"},
      {5ull << 40, "5.0 TiB", "5.0 TiB"},
      {18446744073709551615ull, "15.9 EiB", "16.0 EiB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(byte_count_text(c.bytes, Rounding::Down), c.down) << c.bytes;
    EXPECT_EQ(byte_count_text(c.bytes, Rounding::Up), c.up) << c.bytes;
  }
}

TEST(DiskSpace, TooLittleRoomFailsWithBothFigures) {
  // The needed size comes first, the free size second, and an exact fit is enough.
  EXPECT_TRUE(check_room(100, 100));
  EXPECT_TRUE(check_room(0, 0));
  // One byte over 10 MiB still reads 10.0, because the free figure rounds down and the needed one
  // up.
  const auto refused = check_room(67108864, 10 * 1048576 + 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Not enough disk space: 64.0 MiB needed, 10.0 MiB free");
  // Close figures still differ on the page.
  EXPECT_EQ(check_room(1049, 1048).error(), "Not enough disk space: 1.1 KiB needed, 1.0 KiB free");
}

TEST(DiskSpace, TheSystemTellsTheFreeSpaceOfARealFolder) {
  corvane::testing::TempFolder folder;
  const auto free = platform::free_disk_space(folder.path());
  ASSERT_TRUE(free) << free.error();
  EXPECT_GT(*free, 0u);
  EXPECT_TRUE(ensure_disk_space(folder.path(), 1));
  // The extra 2^50 bytes keep the request too large even if other programs free some space between
  // the two readings.
  const auto refused = ensure_disk_space(folder.path(), *free + (1ull << 50));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Not enough disk space: ")) << refused.error();
  EXPECT_FALSE(platform::free_disk_space(folder / "missing"));
}

}  // namespace
}  // namespace corvane::commands
