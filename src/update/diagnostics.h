#pragma once
// The updater's diagnostic lines. They go to standard error, where the
// launcher writes all of its diagnostics, one line per call, and are meant
// for whoever reads that stream when an update does not arrive; the page
// never sees them. Addresses in them lose what could be a secret first.
#include <string>
#include <string_view>

namespace corvane::update {

// Writes `line` and a line break to standard error in one call, so that lines
// written from several threads do not interleave.
void write_diagnostic(std::string_view line);

// `text` with every absolute address in it ("<scheme>://…") cut down to
// scheme, host, port and path: user information (a password) is dropped, and
// a query or fragment (where a key or token travels) becomes "?…".
std::string without_secrets(std::string_view text);

}  // namespace corvane::update
