#include "commands/uninstall_search.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "commands/unicode_text.h"

namespace corvane::commands {
namespace {

// "2", "2024", "1.2.3", "v2": digits with single dots between them, an
// optional "v" in front.
bool is_version_word(std::string_view word) {
  if (word.starts_with('v')) word.remove_prefix(1);
  if (word.empty() || word.front() == '.' || word.back() == '.') return false;
  bool after_dot = false;
  for (const char c : word) {
    if (c == '.') {
      if (after_dot) return false;
      after_dot = true;
    } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      after_dot = false;
    } else {
      return false;
    }
  }
  return true;
}

bool is_bitness_word(std::string_view word) {
  if (word.size() > 2 && word.starts_with('(') && word.ends_with(')')) word = word.substr(1, word.size() - 2);
  constexpr std::array<std::string_view, 6> kBitness{"x86", "x64", "amd64", "arm64", "32-bit", "64-bit"};
  return std::ranges::find(kBitness, word) != kBitness.end();
}

// `rest` is what follows the name: one or more words, each after one space,
// and each a version or a bitness word.
bool is_version_suffix(std::string_view rest) {
  if (rest.empty()) return false;
  while (!rest.empty()) {
    if (rest.front() != ' ') return false;
    rest.remove_prefix(1);
    const auto end = rest.find(' ');
    const std::string_view word = rest.substr(0, end);
    if (!is_version_word(word) && !is_bitness_word(word)) return false;
    rest.remove_prefix(word.size());
  }
  return true;
}

}  // namespace

NameMatch match_display_name(std::string_view name, std::string_view display_name) {
  const std::string needle = lower_unicode(trim_unicode(name));
  const std::string display = lower_unicode(trim_unicode(display_name));
  if (needle.empty() || !display.starts_with(needle)) return NameMatch::None;
  if (display.size() == needle.size()) return NameMatch::Exact;
  if (is_version_suffix(std::string_view(display).substr(needle.size()))) return NameMatch::Suffixed;
  return NameMatch::Looser;
}

UninstallLookup look_up_uninstaller(const std::string& name, const UninstallEntrySource& entries) {
  std::optional<std::string> exact;
  std::optional<std::string> suffixed;
  int suffixed_matches = 0;
  bool looser = false;
  entries([&](const platform::UninstallEntry& entry) {
    if (!entry.display_name) return true;
    const NameMatch match = match_display_name(name, *entry.display_name);
    if (match == NameMatch::None) return true;
    const auto& command =
        entry.quiet_uninstall_string ? entry.quiet_uninstall_string : entry.uninstall_string;
    if (!command) return true;  // nothing to run: as if the entry were not there
    switch (match) {
      case NameMatch::Exact:
        exact = command;
        return false;  // the first exact match wins; nothing later can change that
      case NameMatch::Suffixed:
        if (++suffixed_matches == 1) suffixed = command;
        return true;
      case NameMatch::Looser:
        looser = true;
        return true;
      case NameMatch::None:
        break;
    }
    return true;
  });
  if (exact) return {UninstallLookup::Outcome::Found, std::move(*exact)};
  // A single suffixed match is taken even beside looser ones: "Notes 2.4.1"
  // is the app "Notes"; "Notes Pro" is not.
  if (suffixed_matches == 1) return {UninstallLookup::Outcome::Found, std::move(*suffixed)};
  if (suffixed_matches > 1 || looser) return {UninstallLookup::Outcome::Unclear, {}};
  return {};
}

std::optional<std::string> find_uninstall_command(const std::string& name,
                                                  const UninstallEntrySource& entries) {
  auto found = look_up_uninstaller(name, entries);
  if (found.outcome != UninstallLookup::Outcome::Found) return std::nullopt;
  return std::move(found.command);
}

}  // namespace corvane::commands
