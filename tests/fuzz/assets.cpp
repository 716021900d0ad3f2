// Request paths against the embedded page: whatever the path, the answer is
// one of the stored files, byte for byte.
#include "app/assets.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "check.h"

const corvane::app::assets::Table& fixture_assets();

namespace {

// The fixture site as it lies on disk, keyed by its path in the table.
const std::map<std::string, std::string>& stored_files() {
  static const auto files = [] {
    std::map<std::string, std::string> out;
    const std::filesystem::path root = CORVANE_FUZZ_SITE;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream body;
      body << in.rdbuf();
      out[e.path().lexically_relative(root).generic_string()] = body.str();
    }
    return out;
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view request = fuzz::text(data, size);
  const auto& files = stored_files();
  const auto& table = fixture_assets();

  const auto name =
      corvane::app::assets::resolve(request, [&](std::string_view p) { return table.find(p) != nullptr; });
  const auto served = corvane::app::assets::serve(table, request);
  // The fixture has an index.html, so every request is answered.
  FUZZ_CHECK(name && served);
  const auto file = files.find(*name);
  FUZZ_CHECK(file != files.end());
  FUZZ_CHECK(served->body == file->second);
  FUZZ_CHECK(served->content_type == corvane::app::assets::content_type_for(*name));

  // The lookup itself never answers for a path it does not hold.
  if (const auto* entry = table.find(request))
    FUZZ_CHECK(entry->path == request && files.contains(std::string(request)));
  return 0;
}
