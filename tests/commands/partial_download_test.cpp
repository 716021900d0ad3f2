// Partial downloads on disk: kept between attempts under their stable names,
// trusted only with a matching record, removed when another release's
// download starts, and put in the target's place once finished.
#include "commands/partial_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "commands/app_folder_claims.h"
#include "support/temp_folder.h"

namespace corvane::commands {
namespace {

namespace fs = std::filesystem;
using corvane::testing::read_text;
using corvane::testing::TempFolder;
using corvane::testing::write_bytes;

const std::string kDigest(64, 'a');
const std::string kNewer(64, 'b');

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string digest_of(const std::string& text) {
  crypto::Sha256 hasher;
  hasher.update(bytes_of(text));
  return crypto::to_hex(hasher.finish());
}

// An attempt that wrote `text` and stopped.
void interrupted_attempt(const fs::path& folder, const std::string& file_name, const std::string& digest,
                         const std::string& text, std::uint64_t total) {
  auto partial = PartialDownload::find(folder, "notes", file_name, digest);
  auto file = partial.open(0, "http://127.0.0.1:1/f", "\"v1\"", total);
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE(file->write_all(bytes_of(text)));
  ASSERT_TRUE(file->close());
  partial.keep(text.size());
}

TEST(PartialDownload, KeptBytesAreResumedHashedAndCommitted) {
  TempFolder folder;
  EXPECT_EQ(PartialDownload::find(folder.path(), "notes", "notes.exe", kDigest).offset(), 0u);
  interrupted_attempt(folder.path(), "notes.exe", kDigest, "first half|", 22);

  // The next attempt for the same file and digest (in any letter case) goes on.
  std::string upper = kDigest;
  for (char& c : upper) c = 'A';
  auto partial = PartialDownload::find(folder.path(), "notes", "notes.exe", upper);
  ASSERT_EQ(partial.offset(), 11u);
  EXPECT_EQ(partial.record().validator, "\"v1\"");
  EXPECT_EQ(partial.record().total, 22u);
  crypto::Sha256 hasher;
  ASSERT_TRUE(partial.hash_kept(hasher));
  auto file = partial.open(11, "http://127.0.0.1:1/f", "\"v1\"", 22);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write_all(bytes_of("second half")));
  ASSERT_TRUE(file->close());
  hasher.update(bytes_of("second half"));
  EXPECT_EQ(crypto::to_hex(hasher.finish()), digest_of("first half|second half"));

  auto state = find_partial_state(folder.path());
  ASSERT_TRUE(state);
  EXPECT_EQ(state->file_name, "notes.exe");
  EXPECT_EQ(state->downloaded, 22u);
  EXPECT_EQ(state->total, 22u);

  ASSERT_TRUE(partial.commit(folder / "notes.exe"));
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"notes.exe"});
  EXPECT_EQ(read_text(folder / "notes.exe"), "first half|second half");
  EXPECT_FALSE(find_partial_state(folder.path()));
}

TEST(PartialDownload, BytesWithoutAMatchingRecordAreNotTrusted) {
  TempFolder folder;
  const auto names = resume::partial_names("notes.exe", kDigest);
  const auto attempt_then = [&](auto&& spoil) {
    interrupted_attempt(folder.path(), "notes.exe", kDigest, "0123456789", 10);
    spoil();
    return PartialDownload::find(folder.path(), "notes", "notes.exe", kDigest).offset();
  };
  EXPECT_EQ(attempt_then([] {}), 10u);
  EXPECT_EQ(attempt_then([&] { fs::remove(folder / names.record); }), 0u);
  EXPECT_EQ(attempt_then([&] { write_bytes(folder / names.record, "{\"url\":"); }), 0u);
  // More bytes on disk than the file has: not this file's beginning.
  EXPECT_EQ(attempt_then([&] { write_bytes(folder / names.data, "0123456789+"); }), 0u);
  // A record written for another file under this name.
  EXPECT_EQ(attempt_then([&] {
              write_bytes(folder / names.record, resume::record_text({"u", "", kNewer, "notes.exe", 10, 10}));
            }),
            0u);
  EXPECT_TRUE(fs::is_empty(folder.path()));

  // The file's length, not the record's count, says how far the bytes reach.
  interrupted_attempt(folder.path(), "notes.exe", kDigest, "0123456789", 30);
  write_bytes(folder / names.data, "0123456789abcdef");
  EXPECT_EQ(PartialDownload::find(folder.path(), "notes", "notes.exe", kDigest).offset(), 16u);

  // Going on at an offset cuts off what lies beyond it; a shorter file cannot go on.
  auto file = platform::OutputFile::continue_at(folder / names.data, 4);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write_all(bytes_of("x")));
  ASSERT_TRUE(file->close());
  EXPECT_EQ(read_text(folder / names.data), "0123x");
  EXPECT_FALSE(platform::OutputFile::continue_at(folder / names.data, 6));
}

TEST(PartialDownload, AnotherReleasesPartialAndStrayStagedFilesGoWhenADownloadStarts) {
  TempFolder folder;
  interrupted_attempt(folder.path(), "notes-1.0.exe", kDigest, "old release", 0);
  interrupted_attempt(folder.path(), "other.exe", kDigest, "being written", 0);
  write_bytes(folder / ".0123456789abcdef.part", "left by an older launcher");
  write_bytes(folder / "notes-0.9.exe", "an installed older file");
  write_bytes(folder / ".0123456789abcdef.old", "a running program's file put aside");

  {
    // A download of other.exe is running: its partial is not this call's to remove.
    auto claim = AppFolderClaim::for_download("notes", "other.exe");
    ASSERT_TRUE(claim);
    PartialDownload::find(folder.path(), "notes", "notes-1.1.exe", kNewer);
  }
  const auto other = resume::partial_names("other.exe", kDigest);
  std::vector<std::string> expected = {".0123456789abcdef.old", "notes-0.9.exe", other.data, other.record};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(folder.path()), expected);

  remove_partials(folder.path());
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{".0123456789abcdef.old", "notes-0.9.exe"}));
}

}  // namespace
}  // namespace corvane::commands
