#include "shell/linux/engine_environment.h"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

namespace corvane::shell {
namespace {

// A path in the devices' folder that no driver creates.
constexpr std::string_view kNoRenderNode = "/dev/dri/no-render-node";
constexpr std::string_view kRenderNodePrefix = "renderD";

std::optional<unsigned> render_node_number(std::string_view name) {
  if (!name.starts_with(kRenderNodePrefix)) return std::nullopt;
  name.remove_prefix(kRenderNodePrefix.size());
  if (name.empty() || name.size() > 6) return std::nullopt;
  unsigned number = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  return number;
}

}  // namespace

std::string render_node_for_engine(const std::filesystem::path& dri_folder) {
  std::error_code error;
  std::optional<unsigned> lowest;
  std::filesystem::path found;
  for (std::filesystem::directory_iterator it(dri_folder, error), end; !error && it != end;
       it.increment(error)) {
    const auto number = render_node_number(it->path().filename().string());
    if (number && (!lowest || *number < *lowest)) {
      lowest = number;
      found = it->path();
    }
  }
  return lowest ? found.string() : std::string(kNoRenderNode);
}

EnvironmentValues cpu_painting_environment() {
  return {
      // GDK's OpenGL support: the launcher draws nothing with GL.
      {"GDK_GL", "disable"},
      // WebKit's renderer for pages composited on the GPU, which this page
      // never is; its check alone sets EGL up.
      {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
      {"WEBKIT_WEB_RENDER_DEVICE_FILE", render_node_for_engine("/dev/dri")},
  };
}

std::vector<std::string> set_where_unset(const EnvironmentValues& values) {
  std::vector<std::string> added;
  for (const auto& [name, value] : values) {
    if (std::getenv(name.c_str()) != nullptr) continue;
    if (::setenv(name.c_str(), value.c_str(), 0) == 0) added.push_back(name);
  }
  return added;
}

}  // namespace corvane::shell
