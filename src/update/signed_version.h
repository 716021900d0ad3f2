#pragma once
// The version a release's signature vouches for, read from the minisign
// trusted comment (which the global signature binds to the file), so that an
// older signed release cannot be offered again as a new one.
#include <optional>
#include <string_view>

#include "core/result.h"
#include "update/semver.h"

namespace corvane::update {

// The version named by `trusted_comment`: its one "version:<semver>" word
// (words are separated by spaces or tabs, as in
// "file:Corvane-1.2.3-setup.exe\tversion:1.2.3"), or, in the form earlier
// releases were signed with, "corvane <semver> <file>". Leading "v"s are
// dropped as in the manifest. Nothing when the comment names no version;
// fails when it names several or one that is not SemVer.
Result<std::optional<Version>> signed_version(std::string_view trusted_comment);

// Fails when the comment names a version that differs from the manifest's
// (`offered`) or is not newer than the running launcher's. A comment naming
// no version passes: such a signature says nothing about which release it is.
Result<void> check_signed_version(std::string_view trusted_comment, const Version& offered,
                                  const Version& running);

}  // namespace corvane::update
