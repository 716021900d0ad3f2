#pragma once
// Serves the embedded page on the launcher's own origin.
#include <webkit2/webkit2.h>

#include <string_view>

#include "app/assets.h"

namespace corvane::shell {

inline constexpr std::string_view kPageScheme = "corvane-app";
inline constexpr std::string_view kPageOrigin = "corvane-app://localhost";

// Registers the scheme on `context`, secure and CORS-enabled, answering from
// `table` (which must outlive the context).
void register_page_scheme(WebKitWebContext* context, const assets::Table* table);

// True when `uri` belongs to the launcher's own origin.
bool is_own_origin(const char* uri);

}  // namespace corvane::shell
