#pragma once
// Calls that cannot fail unless the process itself is broken: memory has run
// out, or a library the launcher is built on lacks what it always has (the
// system's SHA-256 provider, OpenSSL's digests). No caller could mend such a
// failure, and going on would compute wrong answers (a digest of nothing that
// a check then compares), so the process ends at once: the one way every such
// call fails. Ending, not throwing: an exception would cross our interfaces
// (CONTRIBUTING.md) and, on a worker thread, end the process all the same
// through std::terminate, without saying what failed.
#include <string_view>

namespace corvane {

// Writes "Corvane cannot go on: <what>" to standard error and aborts when
// `ok` is false.
void must(bool ok, std::string_view what) noexcept;

}  // namespace corvane
