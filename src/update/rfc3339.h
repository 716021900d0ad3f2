#pragma once
// RFC 3339 date-times as the update manifest's `pub_date` carries them.
#include <string>
#include <string_view>

#include "core/result.h"

namespace corvane::update {

// Checks `text` as a full RFC 3339 date-time (a date alone is refused) and
// writes it back in one canonical form: upper-case `T`, `Z` for a zero
// offset, the fraction of a second without trailing zeros (at most nine digits).
Result<std::string> canonical_rfc3339(std::string_view text);

}  // namespace corvane::update
