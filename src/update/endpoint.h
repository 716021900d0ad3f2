#pragma once
// Update endpoints: the secure-scheme rule and the placeholders.
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "update/build_identity.h"

namespace corvane::update {

inline constexpr std::string_view kNoEndpoints = "Updater does not have any endpoints set.";
inline constexpr std::string_view kInsecureEndpoint =
    "The configured updater endpoint must use a secure protocol like `https`.";

// Every endpoint must use the scheme `https` unless plain-http endpoints are
// allowed (a development build talking to the demo service).
Result<void> validate_endpoints(const std::vector<std::string>& endpoints, bool allow_http);

// Replaces {{current_version}}, {{target}}, {{arch}} and {{bundle_type}},
// first in their percent-encoded form, then in their plain form.
std::string expand_endpoint(std::string_view endpoint, std::string_view current_version,
                            const BuildIdentity& identity);

}  // namespace corvane::update
