#include "commands/event_sink.h"

#include <charconv>

namespace corvane {
namespace {

// Characters JSON text carries as they are inside a string; anything else
// (quotes, backslashes, control characters, bytes beyond ASCII, which may be
// malformed UTF-8 to be replaced) goes through the JSON library.
bool plain_json_string(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  }
  return true;
}

void append_number(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

Json download_progress_json(const DownloadProgress& progress) {
  return {{"slug", progress.slug},
          {"pct", progress.pct},
          {"downloaded", progress.downloaded},
          {"total", progress.total}};
}

std::string download_progress_text(const DownloadProgress& progress) {
  std::string out;
  out.reserve(80 + progress.slug.size());
  out += R"({"slug":)";
  if (plain_json_string(progress.slug)) {
    out += '"';
    out += progress.slug;
    out += '"';
  } else {
    out += to_json_text(Json(std::string(progress.slug)));
  }
  out += R"(,"pct":)";
  append_number(out, progress.pct);
  out += R"(,"downloaded":)";
  append_number(out, progress.downloaded);
  out += R"(,"total":)";
  append_number(out, progress.total);
  out += '}';
  return out;
}

}  // namespace corvane
