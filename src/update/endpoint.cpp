/*
 * Checks that update endpoints use an allowed scheme, and turns an endpoint template into the
 * address to fetch. The two steps are independent: expansion does not look at the scheme, so
 * validation needs its own call. Both treat the address as plain text.
 */
#include "update/endpoint.h"

namespace corvane::update {
namespace {

// The search resumes after the inserted text, so a value that itself contains `from` is not
// expanded again and the loop ends.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

bool scheme_is(std::string_view url, std::string_view scheme) {
  // The length test comes first to keep the colon lookup in range. The colon stops `https` from
  // matching `httpsx:`.
  if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    const char c = url[i] >= 'A' && url[i] <= 'Z' ? static_cast<char>(url[i] - 'A' + 'a') : url[i];
    if (c != scheme[i]) return false;
  }
  return true;
}

}  // namespace

Result<void> validate_endpoints(const std::vector<std::string>& endpoints, bool allow_http) {
  for (const auto& endpoint : endpoints) {
    // URL schemes are case-insensitive; the scheme must be exactly https
    // (or http where allowed), not merely begin with it.
    const bool https = scheme_is(endpoint, "https");
    const bool http = scheme_is(endpoint, "http");
    if (!https && !(allow_http && http)) return fail(std::string(kInsecureEndpoint));
  }
  return {};
}

std::string expand_endpoint(std::string_view endpoint, std::string_view current_version,
                            const BuildIdentity& identity) {
  // The table below holds views, so this string must outlive both loops.
  const std::string kind = package_kind_word(identity.kind);
  const std::pair<std::string_view, std::string_view> values[] = {
      {"current_version", current_version},
      {"target", identity.os},
      {"arch", identity.arch},
      {"bundle_type", kind},
  };
  std::string url(endpoint);
  for (const auto& [name, value] : values) {
    url = replace_all(std::move(url), "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  for (const auto& [name, value] : values) {
    url = replace_all(std::move(url), "{{" + std::string(name) + "}}", value);
  }
  return url;
}

}  // namespace corvane::update
