/*
 * Answers a request path from a table of Brotli-compressed files. serve passes Table::find to
 * resolve as its existence test, gets back the key of a stored file, decompresses that entry and
 * derives the content type from the key. An error from resolving or decompressing ends the
 * request, and nothing is cached between requests.
 */
#include "app/assets.h"

#include <brotli/decode.h>

#include <array>
#include <memory>

#include "app/asset_hash.h"
#include "core/utf8.h"

namespace corvane::app::assets {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX escapes; malformed escapes are kept as they stand, and the
// result is made valid UTF-8.
std::string percent_decode_lossy(std::string_view text) {
  std::string raw;
  raw.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%41" passes with 2 < 3, while a trailing "%4" is
    // copied unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        raw.push_back(static_cast<char>(hi * 16 + lo));
        // With the loop's own step this skips the whole escape, so decoding happens once: "%2541"
        // gives "%41", not "A".
        i += 2;
        continue;
      }
    }
    raw.push_back(text[i]);
  }
  // Repair waits until all bytes are collected, because one character may span several escapes, as
  // in "%C3%A9".
  return utf8_lossy(raw);
}

}  // namespace

const Entry* Table::find(std::string_view path) const {
  // asset_slot takes a remainder by count, so an empty table must stop here.
  if (count == 0) return nullptr;
  const Entry& e = entries[asset_slot(seeds, count, path)];
  // An unknown path also lands on some slot, so only this comparison tells a hit from a miss.
  return e.path == path ? &e : nullptr;
}

Result<std::string> resolve(std::string_view request_path,
                            const std::function<bool(std::string_view)>& exists) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode_lossy(request_path);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  // Order decides: "/docs/" tries "docs", "docs.html", "docs/index.html", then "index.html". The
  // error below is therefore reached only when index.html is missing too.
  for (const std::string& candidate :
       {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    if (exists(candidate)) return candidate;
  }
  return fail("asset not found: " + path);
}

std::string_view content_type_for(std::string_view path) {
  struct Kind {
    std::string_view suffix;
    std::string_view type;
  };
  // Keep the size equal to the number of rows: a spare row would have an empty suffix, which
  // matches every path.
  static constexpr std::array<Kind, 10> kKinds{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain"},
  }};
  for (const auto& kind : kKinds) {
    if (path.ends_with(kind.suffix)) return kind.type;
  }
  return "application/octet-stream";
}

namespace {

Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size) {
  using State = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;
  State state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return fail("brotli decoder could not be created");

  std::string out;
  std::array<std::uint8_t, 16384> buffer{};
  std::size_t available_in = size;
  const std::uint8_t* next_in = data;
  while (true) {
    std::size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    const auto status = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out,
                                                      &next_out, nullptr);
    // Append before looking at the status, since the final, successful call can also deliver
    // bytes. If 9152 of the 16384 bytes are left free, 7232 are appended.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    if (status == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (status == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // The first call already received the whole input, so a request for more means the stream
    // ended early.
    if (status == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return fail("embedded asset is truncated");
    return fail(std::string("embedded asset is corrupt: ") +
                BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
  }
}

}  // namespace

Result<Response> serve(const Table& table, std::string_view request_path) {
  const auto key = TRY(resolve(request_path, [&](std::string_view p) { return table.find(p) != nullptr; }));
  // Not null: resolve returns only a key that find has just accepted.
  const Entry* entry = table.find(key);
  auto body = TRY(brotli_decompress(entry->data, entry->size));
  return Response{std::move(body), std::string(content_type_for(key))};
}

}  // namespace corvane::app::assets
