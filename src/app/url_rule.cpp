/*
 * Turns raw argument text into a normalised custom-scheme URL, or nothing. parse_absolute_url
 * trims, checks and re-encodes the text, deep_link_from_args adds the argument count and scheme
 * checks, and sign_in_link_from_args narrows the result to the auth form. The sign-in checks work
 * on the serialized text, so they see the lower-cased scheme and the escapes rather than the
 * argument as typed. No state is kept between calls.
 */
#include "app/url_rule.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace corvane::app {
namespace {

bool is_c0_or_space(unsigned char c) { return c <= 0x20; }

bool is_scheme_char(unsigned char c) { return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.'; }

// Code points that may not appear in a host of a non-special URL. "%" may:
// the host is kept as written, and non-ASCII bytes in it are percent-encoded
// on output, which must parse again.
bool is_forbidden_host_char(unsigned char c) {
  static constexpr std::string_view kForbidden = " #/:<>?@[\\]^|";
  return c < 0x20 || c == 0x7F || kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

// The percent sign is left out on purpose of the set: escapes already present pass through
// unchanged, and parsing the output again does not encode them twice.
bool needs_encoding(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`';
}

void append_encoded(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0xF]);
}

// Checks "[userinfo@]host[:port]"; an empty host is allowed as in "x:///path".
bool valid_authority(std::string_view authority) {
  // The last "@" ends the user info, so an earlier one counts as part of it.
  const auto at = authority.rfind('@');
  std::string_view host_port = at == std::string_view::npos ? authority : authority.substr(at + 1);
  std::string_view host = host_port;
  // A bracketed host has colons of its own, so the port is looked for only after the closing
  // bracket: "[::1]:80" leaves ":80".
  if (!host_port.empty() && host_port.front() == '[') {
    const auto close = host_port.find(']');
    if (close == std::string_view::npos) return false;
    host = host_port.substr(0, close + 1);
    host_port.remove_prefix(close + 1);
    if (!host_port.empty() && host_port.front() != ':') return false;
  } else {
    // "host:8080" splits into "host" and ":8080". The colon stays in the remainder, so an empty
    // remainder means there is no port part.
    const auto colon = host_port.find(':');
    host = host_port.substr(0, colon);
    host_port = colon == std::string_view::npos ? std::string_view{} : host_port.substr(colon);
    if (std::ranges::any_of(host,
                            [](char c) { return is_forbidden_host_char(static_cast<unsigned char>(c)); }))
      return false;
  }
  if (!host_port.empty()) {
    const auto port = host_port.substr(1);
    if (!std::ranges::all_of(port, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
      return false;
    // The length test comes first, so stoul gets at most five digits and cannot go out of range.
    // An empty port, as in "host:", is accepted and must not reach stoul, which throws on empty
    // text.
    if (port.size() > 5 || (!port.empty() && std::stoul(std::string(port)) > 65535)) return false;
  }
  return true;
}

}  // namespace

std::optional<ParsedUrl> parse_absolute_url(std::string_view text) {
  while (!text.empty() && is_c0_or_space(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // Tabs and line breaks go from the whole text before the scheme is looked for, so one inside the
  // scheme does not make it invalid.
  std::string input;
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') input.push_back(c);
  }

  const auto colon = input.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  if (std::isalpha(static_cast<unsigned char>(input[0])) == 0) return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!is_scheme_char(static_cast<unsigned char>(input[i]))) return std::nullopt;
  }

  ParsedUrl url;
  url.scheme = input.substr(0, colon);
  std::ranges::transform(url.scheme, url.scheme.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

  const std::string_view rest = std::string_view(input).substr(colon + 1);
  if (rest.starts_with("//")) {
    // For "//auth?x" the search finds "?" at index 6, so the authority is the 4 characters "auth".
    // Without a delimiter, npos takes everything after the slashes.
    const auto end = rest.find_first_of("/?#", 2);
    if (!valid_authority(rest.substr(2, end == std::string_view::npos ? end : end - 2))) return std::nullopt;
  }

  url.serialized = url.scheme + ":";
  for (char c : rest) {
    const auto u = static_cast<unsigned char>(c);
    if (needs_encoding(u)) {
      append_encoded(url.serialized, u);
    } else {
      url.serialized.push_back(c);
    }
  }
  return url;
}

std::optional<std::string> deep_link_from_args(const std::vector<std::string>& args,
                                               std::span<const std::string_view> schemes) {
  if (args.size() != 2) return std::nullopt;
  auto url = parse_absolute_url(args[1]);
  if (!url) return std::nullopt;
  // The parsed scheme is lower case and the comparison is exact, so an entry in schemes with
  // capitals would not match.
  if (std::ranges::find(schemes, std::string_view(url->scheme)) == schemes.end()) return std::nullopt;
  return std::move(url->serialized);
}

std::optional<std::string> sign_in_link_from_args(const std::vector<std::string>& args,
                                                  std::string_view scheme) {
  const std::array schemes{scheme};
  auto url = deep_link_from_args(args, schemes);
  if (!url) return std::nullopt;
  const std::string prefix = std::string(scheme) + "://auth";
  const std::string_view rest = std::string_view(*url).substr(std::min(url->size(), prefix.size()));
  if (!url->starts_with(prefix) || !(rest.empty() || rest.starts_with('?'))) return std::nullopt;
  if (url->find('\\') != std::string::npos) return std::nullopt;
  return url;
}

}  // namespace corvane::app
