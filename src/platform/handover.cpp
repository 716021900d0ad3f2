#include "platform/handover.h"

#include <filesystem>
#include <system_error>

#include "core/utf8.h"

namespace corvane::platform {

std::string encode_handover(std::string_view cwd, const std::vector<std::string>& args) {
  std::string text(cwd);
  for (const auto& arg : args) {
    text.push_back('|');
    text.append(arg);
  }
  text.push_back('\0');
  return text;
}

Handover decode_handover(std::string_view bytes) {
  const auto nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  const std::string text = utf8_lossy(bytes);

  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const auto bar = text.find('|', start);
    pieces.push_back(text.substr(start, bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  Handover h;
  h.cwd = std::move(pieces.front());
  h.args.assign(std::make_move_iterator(pieces.begin() + 1), std::make_move_iterator(pieces.end()));
  return h;
}

std::string current_dir_for_handover() {
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  if (ec) return {};
  const std::string text = cwd.string();
  // "|" separates the fields, so a folder containing it would shift the
  // arguments; such a folder, like one that is not UTF-8, is sent as empty.
  if (text.find('|') != std::string::npos) return {};
  return is_utf8(text) ? text : std::string{};
}

}  // namespace corvane::platform
