#pragma once
#include <filesystem>
#include <string_view>

namespace corvane::shell {

// Where the web view keeps its data (local storage, cookies) and its cache,
// per user: <XDG data home>/<identifier>/webview and <XDG cache home>/<identifier>/webview.
std::filesystem::path webview_data_dir(std::string_view identifier);
std::filesystem::path webview_cache_dir(std::string_view identifier);

}  // namespace corvane::shell
