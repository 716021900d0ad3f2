#pragma once
#include <filesystem>

namespace corvane::shell {

// Where the web view keeps its data (local storage, cookies) and its cache,
// per user: <XDG data home>/<identifier>/webview and <XDG cache home>/<identifier>/webview.
std::filesystem::path webview_data_dir();
std::filesystem::path webview_cache_dir();

}  // namespace corvane::shell
