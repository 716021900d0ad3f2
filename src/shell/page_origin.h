#pragma once
// The page's own origin: where the shell serves the embedded page, and the one
// origin whose documents may call the host. Each platform's web view names it
// (shell/linux/page_origin.cpp, shell/windows/page_origin.cpp); the rule of
// what belongs to it is the same on both.
#include <string>
#include <string_view>

namespace corvane::shell {

// "corvane-app://localhost" on Linux, "https://corvane.invalid" on Windows:
// scheme and host, no trailing "/".
std::string_view page_origin();

// True for the origin itself and every URL below it; false for anything
// else, look-alikes such as "<origin>.example/" and "<origin>:8080/" among
// them, and for the empty text a web view gives when it knows no URL.
[[nodiscard]] bool is_own_origin(std::string_view uri);

// The URL of `path` ("/", "/window-stopped.html") on the own origin.
[[nodiscard]] std::string page_url(std::string_view path);

}  // namespace corvane::shell
