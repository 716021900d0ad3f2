#pragma once
// Where the web view keeps its profile (local storage, cookies) and its cache:
// per user, <root>/<identifier>/webview below each root the platform names.
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace corvane::shell {

struct WebViewFolders {
  std::filesystem::path data;
  std::filesystem::path cache;  // empty where the engine keeps its cache in `data`
};

// The platform's per-user roots (shell/<platform>/web_view_folders.cpp):
// Linux, the XDG data and cache homes; Windows, Local AppData, which keeps the
// profile on this computer (the runtime keeps caches and locks there that do
// not belong in a roaming profile), and no cache root of its own.
[[nodiscard]] Result<WebViewFolders> web_view_roots();

// The roots with <identifier>/webview appended.
[[nodiscard]] Result<WebViewFolders> web_view_folders(std::string_view identifier);

}  // namespace corvane::shell
