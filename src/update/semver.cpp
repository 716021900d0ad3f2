/*
 * Reads a version text, writes it back and orders two versions. parse_version cuts off the build
 * part, then the pre-release part, reads three numbers from what is left and passes the two parts
 * to parse_identifiers. compare goes through the same fields in order of weight and uses
 * compare_lists for both lists. Its numeric shortcut depends on the parser having refused leading
 * zeros in pre-release identifiers.
 */
#include "update/semver.h"

#include <algorithm>
#include <charconv>

namespace corvane::update {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

Result<std::uint64_t> parse_number(std::string_view part, std::string_view what) {
  if (!is_digits(part)) return fail(std::string(what) + " is not a number");
  // A single `0` is a valid number; `01` is not.
  if (part.size() > 1 && part[0] == '0') return fail(std::string(what) + " has a leading zero");
  std::uint64_t value = 0;
  // The text is known to be all digits, so this fails only on overflow: 18446744073709551615 is
  // the largest value accepted.
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) {
    return fail(std::string(what) + " is too large");
  }
  return value;
}

// `pre` turns on the leading-zero rule, so `1.0.0-01` is refused but `1.0.0+01` is accepted. It
// covers all-digit identifiers only: `0a` passes in both parts.
Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    // An empty text, `a..b` and a trailing point as in `a.` each produce an empty identifier here
    // and are refused.
    const std::string_view id = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (id.empty()) return fail("empty identifier");
    if (!std::all_of(id.begin(), id.end(), is_identifier_char)) {
      return fail("invalid character in identifier `" + std::string(id) + "`");
    }
    if (pre && is_digits(id) && id.size() > 1 && id[0] == '0') {
      return fail("pre-release identifier `" + std::string(id) + "` has a leading zero");
    }
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

// Numeric identifiers compare as numbers (shorter digit strings are smaller,
// since leading zeros are refused in pre-release parts), rank below
// alphanumeric ones, and alphanumeric ones compare as ASCII text.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_num = is_digits(a);
  const bool b_num = is_digits(b);
  if (a_num && b_num) {
    // 9 ranks below 10 because it has fewer digits. Working on the text also orders numbers too
    // long for 64 bits.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_lists(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (const auto c = compare_identifier(a[i], b[i]); c != 0) return c;
  }
  // When the shared part is equal the shorter list comes first: `alpha` ranks below `alpha.1`.
  return a.size() <=> b.size();
}

std::string join(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) {
    if (!out.empty()) out += '.';
    out += id;
  }
  return out;
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
  auto error = [&](const std::string& why) {
    return fail("invalid semantic version `" + std::string(text) + "`: " + why);
  };
  std::string_view core = text;
  std::string_view pre;
  std::string_view build;
  // The flags tell `1.0.0-` from `1.0.0`: the first has an empty pre-release part and must fail,
  // the second has none.
  bool has_pre = false;
  bool has_build = false;
  // The `+` is cut first because build identifiers may contain `-`: `1.0.0+a-b` has no pre-release
  // part. After that the first `-` splits, so `1.0.0-x-y` has the single identifier `x-y`.
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    has_build = true;
  }
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    pre = core.substr(dash + 1);
    core = core.substr(0, dash);
    has_pre = true;
  }

  Version v;
  const std::string_view names[] = {"major version", "minor version", "patch version"};
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    const auto dot = core.find('.');
    if ((i < 2) != (dot != std::string_view::npos)) {
      return error("expected three numbers separated by points");
    }
    auto number = parse_number(core.substr(0, dot), names[i]);
    if (!number) return error(number.error());
    *fields[i] = *number;
    core = i < 2 ? core.substr(dot + 1) : std::string_view();
  }
  if (has_pre) {
    auto ids = parse_identifiers(pre, true);
    if (!ids) return error(ids.error());
    v.pre = std::move(*ids);
  }
  if (has_build) {
    auto ids = parse_identifiers(build, false);
    if (!ids) return error(ids.error());
    v.build = std::move(*ids);
  }
  return v;
}

// For a version from parse_version this gives back the text that was parsed, since no leading
// zeros were dropped on the way in.
std::string Version::to_string() const {
  std::string out = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  if (!pre.empty()) out += '-' + join(pre);
  if (!build.empty()) out += '+' + join(build);
  return out;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (const auto c = a.major <=> b.major; c != 0) return c;
  if (const auto c = a.minor <=> b.minor; c != 0) return c;
  if (const auto c = a.patch <=> b.patch; c != 0) return c;
  // This has to be settled before compare_lists, which would put the empty list first and so rank
  // `1.0.0` below `1.0.0-rc.1`.
  if (a.pre.empty() != b.pre.empty()) {
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (const auto c = compare_lists(a.pre, b.pre); c != 0) return c;
  // Build metadata carries no precedence; it only orders otherwise equal
  // versions, and a version without it comes first.
  return compare_lists(a.build, b.build);
}

}  // namespace corvane::update
