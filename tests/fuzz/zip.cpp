// Unpacking an update archive: whatever the archive holds, nothing lands
// outside the folder it is unpacked into, and no link is ever made.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "check.h"
#include "update/zip_extract.h"

namespace fs = std::filesystem;

namespace {

// <temp>/corvane-fuzz-zip-<pid>/sandbox/out: the archive goes into out/; the
// two levels around it must stay as they were.
struct Folders {
  fs::path top, sandbox, out;
  Folders() {
    top = fs::temp_directory_path() / ("corvane-fuzz-zip-" + std::to_string(::getpid()));
    sandbox = top / "sandbox";
    out = sandbox / "out";
  }
  ~Folders() {
    std::error_code ec;
    fs::remove_all(top, ec);
  }
};

bool only_child(const fs::path& dir, const fs::path& child) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path() != child) return false;
    ++n;
  }
  return n == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Folders folders;
  std::error_code ec;
  fs::remove_all(folders.top, ec);
  fs::create_directories(folders.out);

  const auto result = corvane::update::extract_zip({data, size}, folders.out);

  FUZZ_CHECK(only_child(folders.top, folders.sandbox));
  FUZZ_CHECK(only_child(folders.sandbox, folders.out));
  FUZZ_CHECK(!fs::is_symlink(folders.out));
  for (auto it = fs::recursive_directory_iterator(folders.out); it != fs::recursive_directory_iterator();
       ++it) {
    const auto status = it->symlink_status();
    FUZZ_CHECK(!fs::is_symlink(status));
    FUZZ_CHECK(fs::is_regular_file(status) || fs::is_directory(status));
  }
  (void)result;
  return 0;
}
