#pragma once
// Which command-line argument counts as a custom-scheme URL.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::app {

struct ParsedUrl {
  std::string scheme;      // lower case
  std::string serialized;  // the URL as the launcher passes it on
};

// Parses `text` as an absolute URL: a scheme (letter, then letters, digits,
// "+", "-", "."), ":", and the rest. Surrounding spaces and control characters
// are trimmed and tabs and line breaks removed, as browsers do; the scheme is
// lower-cased; an authority after "//" must have a valid host and port.
// Spaces, quotes, angle brackets, back-quotes, controls and non-ASCII bytes
// after the scheme are percent-encoded. Returns nothing for text that is not
// an absolute URL.
std::optional<ParsedUrl> parse_absolute_url(std::string_view text);

// The command-line URL rule: only a list of exactly two elements (program path
// and one argument) is considered, and the argument must parse as an absolute
// URL whose scheme is one of `schemes` (compared after parsing, so
// "CORVANE://x" counts). Returns the URL as serialized by the parser.
std::optional<std::string> deep_link_from_args(const std::vector<std::string>& args,
                                               std::span<const std::string_view> schemes);

// The sign-in link among the launcher's arguments, the only argument that is
// handed on to the update installer for the restarted launcher: what
// deep_link_from_args accepts, when it is "<scheme>://auth" followed by
// nothing or by "?" and a query, and holds no backslash (which the
// restarted launcher's command-line reader would take as an escape before
// the closing quote). Serialized by the parser, so it holds no space,
// double quote or control character either.
std::optional<std::string> sign_in_link_from_args(const std::vector<std::string>& args,
                                                  std::string_view scheme);

}  // namespace corvane::app
