#include "update/diagnostics.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace corvane::update {
namespace {

// Where an address written inside a text ends: at white space or a control
// character, or at a quote or bracket that encloses it (square brackets stay:
// they enclose an IPv6 host).
bool ends_address(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u == 0x7F) return true;
  constexpr std::string_view kClosers = "`'\"<>(){}";
  return kClosers.find(c) != std::string_view::npos;
}

// One address, from its "://" on: the authority without user information,
// then the path, and "?…" in place of a query or fragment.
std::string cut_address(std::string_view rest) {
  std::string out;
  const size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view authority = rest.substr(0, authority_end);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  out += authority;
  const size_t query = std::min(rest.find_first_of("?#", authority_end), rest.size());
  out += rest.substr(authority_end, query - authority_end);
  if (query < rest.size()) out += "?…";
  return out;
}

bool is_scheme_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) != 0 || c == '+' || c == '-' || c == '.';
}

}  // namespace

void write_diagnostic(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

std::string without_secrets(std::string_view text) {
  std::string out;
  size_t copied = 0;
  for (size_t mark = text.find("://"); mark != std::string_view::npos; mark = text.find("://", mark)) {
    // Only "<scheme>://" starts an address.
    size_t start = mark;
    while (start > copied && is_scheme_char(text[start - 1])) --start;
    if (start == mark) {
      mark += 3;
      continue;
    }
    size_t end = mark + 3;
    while (end < text.size() && !ends_address(text[end])) ++end;
    out += text.substr(copied, mark + 3 - copied);
    out += cut_address(text.substr(mark + 3, end - mark - 3));
    copied = end;
    mark = end;
  }
  out += text.substr(copied);
  return out;
}

}  // namespace corvane::update
