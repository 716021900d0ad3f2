#include "platform/staged_file.h"

#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

// ".<16 hex digits>.part": hidden on Linux, never a name the download or
// uninstall commands are asked for by the page, and short, so that any target
// name the file system takes has a staged name it takes too.
constexpr std::string_view kStagedSuffix = ".part";
constexpr std::size_t kStagedDigits = 16;

fs::path staged_name(const fs::path& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  constexpr char kDigits[] = "0123456789abcdef";
  std::uint64_t value = random();
  std::string suffix(kStagedDigits, '0');
  for (char& digit : suffix) {
    digit = kDigits[value & 0xF];
    value >>= 4;
  }
  return target.parent_path() / ("." + suffix + std::string(kStagedSuffix));
}

}  // namespace

bool is_staged_name(const fs::path& name) {
  const std::string text = name.filename().string();
  if (text.size() != 1 + kStagedDigits + kStagedSuffix.size() || text[0] != '.' ||
      !std::string_view(text).ends_with(kStagedSuffix))
    return false;
  for (std::size_t i = 1; i <= kStagedDigits; ++i) {
    if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))) return false;
  }
  return true;
}

void remove_staged_files(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (is_staged_name(it->path()) && !it->is_directory(ignored)) fs::remove(it->path(), ignored);
  }
}

StagedFile::StagedFile(fs::path target, fs::path staged, OutputFile file)
    : target_(std::move(target)), staged_(std::move(staged)), file_(std::move(file)) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      staged_(std::move(other.staged_)),
      file_(std::move(other.file_)),
      pending_(std::exchange(other.pending_, false)) {
  other.file_.reset();
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() noexcept {
  file_.reset();
  if (!std::exchange(pending_, false)) return;
  std::error_code ignored;
  fs::remove(staged_, ignored);
}

Result<StagedFile> StagedFile::create(const fs::path& target, FileAccess access) {
  // A clash with a name left by another writer is only possible by chance;
  // a few attempts make it negligible.
  Result<OutputFile> created = fail("");
  fs::path staged;
  for (int attempt = 0; attempt < 4; ++attempt) {
    staged = staged_name(target);
    created = OutputFile::create(staged, access, IfExists::Fail);
    if (created) break;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(staged, ec))) break;  // not a clash: report it
  }
  if (!created) return fail(created.error());
  return StagedFile(target, std::move(staged), std::move(*created));
}

Result<void> StagedFile::write_all(std::span<const std::uint8_t> bytes) {
  if (!file_) return fail("The file is already closed");
  return file_->write_all(bytes);
}

Result<void> StagedFile::commit() {
  if (!file_ || !pending_) return fail("The file is already closed");
  auto closed = file_->close();
  file_.reset();
  if (!closed) {
    discard();
    return closed;
  }
  if (auto replaced = replace_file(staged_, target_); !replaced) {
    discard();
    return replaced;
  }
  pending_ = false;
  return {};
}

}  // namespace corvane::platform
