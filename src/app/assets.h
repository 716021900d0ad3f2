#pragma once
// The page's files, stored Brotli-compressed in the executable and looked up
// through a perfect-hash table that the build generates.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace corvane::app::assets {

struct Entry {
  std::string_view path;  // without the leading "/", e.g. "assets/index-abc.js"
  const unsigned char* data;
  std::size_t size;
};

// `entries` and `seeds` both hold `count` elements; entries[i] sits in the
// slot that asset_slot() gives for its path.
struct Table {
  const Entry* entries;
  const std::uint32_t* seeds;
  std::size_t count;

  const Entry* find(std::string_view path) const;
};

// The table compiled into the launcher (generated at build time).
const Table& embedded();

// Decides which stored file answers a request path: drops one trailing "/",
// percent-decodes (invalid UTF-8 replaced), maps the empty path to
// "index.html" or drops the leading "/", then tries the path, path + ".html",
// path + "/index.html" and "index.html". Fails with "asset not found: <path>".
Result<std::string> resolve(std::string_view request_path,
                            const std::function<bool(std::string_view)>& exists);

std::string_view content_type_for(std::string_view path);

struct Response {
  std::string body;
  std::string content_type;
};

// resolve() against `table`, then Brotli-decompresses the file. Nothing is
// cached: every request decompresses afresh.
Result<Response> serve(const Table& table, std::string_view request_path);

}  // namespace corvane::app::assets
