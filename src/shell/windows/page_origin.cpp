#include "shell/page_origin.h"

namespace corvane::shell {

// An https origin (a secure context), the same on every run so local storage
// persists. Requests to it are answered by the shell, never by a network. The
// name lies under ".invalid", which never resolves, so a request that the
// shell's filter does not catch fails instead of reaching some server (a
// ".localhost" name would reach 127.0.0.1).
std::string_view page_origin() { return "https://corvane.invalid"; }

}  // namespace corvane::shell
