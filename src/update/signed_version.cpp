/*
 * Ties an update to the version named in its signature's trusted comment. signed_version splits
 * the comment into words and parses the one that holds the version; check_signed_version then
 * requires it to equal the offered version and to be newer than the running one. A comment that
 * names no version is accepted without these comparisons.
 */
#include "update/signed_version.h"

#include <string>
#include <vector>

namespace corvane::update {
namespace {

// The views point into the caller's text and must not outlive it. A run of spaces and tabs counts
// as one gap, so no word is empty.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const auto end = text.find_first_of(" \t");
    words.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  return words;
}

Result<Version> read_version(std::string_view text) {
  const std::string_view written = text;
  while (text.starts_with('v')) text.remove_prefix(1);
  auto version = parse_version(text);
  if (!version)
    return fail("The signature names the version `" + std::string(written) + "`, which is not a version");
  return version;
}

}  // namespace

Result<std::optional<Version>> signed_version(std::string_view trusted_comment) {
  constexpr std::string_view kKey = "version:";
  const auto words = words_of(trusted_comment);
  std::optional<std::string_view> named;
  for (const auto word : words) {
    if (!word.starts_with(kKey)) continue;
    // A second `version:` word is refused even when it repeats the first.
    if (named) return fail("The signature names more than one version");
    named = word.substr(kKey.size());
  }
  // Without a `version:` word, a comment of exactly three words starting with `corvane` gives its
  // middle word: `corvane 1.4.0 x` names 1.4.0.
  if (!named && words.size() == 3 && words[0] == "corvane") named = words[1];
  if (!named) return std::optional<Version>();
  return std::optional<Version>(TRY(read_version(*named)));
}

Result<void> check_signed_version(std::string_view trusted_comment, const Version& offered,
                                  const Version& running) {
  const auto signed_as = TRY(signed_version(trusted_comment));
  if (!signed_as) return {};
  // Equality includes build metadata, so `1.2.0+a` does not match `1.2.0+b`.
  if (!(*signed_as == offered))
    return fail("The signature is for version " + signed_as->to_string() +
                ", but the update offers version " + offered.to_string());
  if (!(running < *signed_as))
    return fail("The signed version " + signed_as->to_string() + " is not newer than the running version " +
                running.to_string());
  return {};
}

}  // namespace corvane::update
