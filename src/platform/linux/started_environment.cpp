#include "platform/linux/started_environment.h"

#include <algorithm>
#include <string_view>
#include <vector>

extern char** environ;

namespace corvane::platform {
namespace {

// Written only by keep_from_started_programs, before any thread exists; every
// thread started afterwards sees it complete (a thread's start orders it after
// what its creator did before).
struct Built {
  std::vector<std::string> entries;  // "NAME=value", owned here
  std::vector<char*> pointers;       // into `entries`, ending with nullptr
  bool ready = false;
};

Built& built() {
  static Built value;
  return value;
}

std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

void keep_from_started_programs(std::span<const std::string> names) {
  Built& b = built();
  b.entries.clear();
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view name = name_of(*entry);
    if (std::ranges::find(names, name) == names.end()) b.entries.emplace_back(*entry);
  }
  b.pointers.clear();
  for (std::string& entry : b.entries) b.pointers.push_back(entry.data());
  b.pointers.push_back(nullptr);
  b.ready = true;
}

char* const* started_program_environment() {
  const Built& b = built();
  return b.ready ? b.pointers.data() : environ;
}

}  // namespace corvane::platform
