/*
 * Builds the policy text, with the build's service address as an allowed source for images and
 * connections.
 */
#include "shell/content_security_policy.h"

#include "core/build_config.h"

namespace corvane::shell {

std::string content_security_policy() {
  const std::string service(build::kServiceBaseUrl);
  // default-src does not cover base-uri, form-action or frame-ancestors, so each is denied by
  // name.
  return "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: https: " + service +
         "; font-src 'self' data:; connect-src 'self' " + service +
         "; frame-src 'none'; child-src 'none'; worker-src 'none'; frame-ancestors 'none'; object-src "
         "'none'; "
         "base-uri 'none'; form-action 'none'";
}

}  // namespace corvane::shell
