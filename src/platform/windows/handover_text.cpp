/*
 * Packs a later launch's directory and arguments into one block of bytes and splits such a block
 * back into the same parts.
 */
#include "platform/windows/handover_text.h"

#include <cstring>
#include <string_view>

#include "platform/windows/wide.h"

namespace corvane::platform::win {

std::string encode_handover(const std::string& cwd, const std::vector<std::string>& args) {
  std::string text = cwd;
  for (const auto& arg : args) {
    text += '|';
    text += arg;
  }
  // Appended as a char, the NUL is a real part of the string, so size() counts it.
  text += '\0';
  return text;
}

Handover decode_handover(const void* data, std::size_t size) {
  std::string_view bytes;
  if (data && size > 0) {
    const auto* begin = static_cast<const char*>(data);
    const void* nul = std::memchr(begin, 0, size);
    bytes = std::string_view(begin, nul ? static_cast<const char*>(nul) - begin : size);
  }
  // Round-tripping through UTF-16 replaces every invalid sequence with U+FFFD.
  const std::string text = narrow(widen(bytes));
  Handover handover;
  std::size_t start = 0;
  bool first = true;
  // The piece after the last bar is kept even when empty: "C:\a|x|" gives the directory "C:\a" and
  // the arguments "x" and "". Empty input gives an empty directory and no arguments.
  while (true) {
    const auto bar = text.find('|', start);
    std::string piece = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (first) {
      handover.cwd = std::move(piece);
      first = false;
    } else {
      handover.args.push_back(std::move(piece));
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return handover;
}

}  // namespace corvane::platform::win
