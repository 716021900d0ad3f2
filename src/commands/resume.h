#pragma once
// The decisions behind resuming an app download, as plain values: which
// partial file belongs to a release file, what is kept beside it, what to ask
// the server for, and whether its answer really continues the bytes on disk.
// The download command does the file and network work around them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "net/http_client.h"

namespace corvane::commands::resume {

// What resuming needs, kept beside the partial file. A record that cannot be
// read means the partial is not trusted and the download starts from zero.
struct PartialRecord {
  std::string url;
  // The server's strong ETag, or its Last-Modified date; empty when it gave
  // neither (a range is then asked for without If-Range, and the digest
  // alone decides).
  std::string validator;
  std::string sha256;  // the expected digest, lower case
  std::string file_name;
  std::uint64_t total = 0;  // the whole file's size; 0 when the server did not say
  std::uint64_t bytes = 0;  // bytes on disk when the download stopped
};

std::string record_text(const PartialRecord& record);
Result<PartialRecord> parse_record(std::string_view text);

// The partial file of one release file and the record beside it:
// ".corvane-<16 hex digits>.partial" and the same with ".json"; the record is
// written under the same name with ".json.new" and renamed over it, so a
// launcher that ends while writing leaves the last whole record. The digits
// come from the file name (in the form the platform compares names) and the
// expected digest, so the name is the same for every attempt at that file and
// differs for another release. Short and hidden, like the staged files.
struct PartialNames {
  std::string data;
  std::string record;
  std::string staged_record;
};
PartialNames partial_names(std::string_view file_name, std::string_view sha256);
// The digest as records hold and compare it: lower case.
std::string digest_key(std::string_view sha256);
// Whether a folder entry is a partial file, a partial's record or a staged
// record (of any release file).
bool is_partial_name(std::string_view name);

// The validator to keep from a response: a strong ETag first (a weak one
// cannot be used with If-Range), else Last-Modified, else empty.
std::string validator_of(const std::optional<std::string>& etag,
                         const std::optional<std::string>& last_modified);

// "Range: bytes=<offset>-" and, when there is a validator, "If-Range".
std::vector<net::Header> range_headers(std::uint64_t offset, std::string_view validator);

struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::optional<std::uint64_t> total;  // none for "/*"
};
// "bytes <first>-<last>/<total or *>" with first <= last < total; none for
// anything else.
std::optional<ContentRange> parse_content_range(std::string_view text);

// What an answer to a range request means for the partial file.
enum class Answer {
  Continue,  // 206 whose range starts at the offset and runs to the file's end
  Whole,     // a whole file (any other 2xx): written from zero, this very body
  Refused,   // a 206 that does not continue the bytes on disk, or a 416: ask again without a range
  Complete,  // a 416 to a range at the file's end: the bytes on disk are the whole file
};
struct Verdict {
  Answer answer;
  // The whole file's size as far as it is known, for progress; 0 when not.
  std::uint64_t total = 0;
};
// `known_total` is the size the partial's record holds (0 when unknown).
// Only 2xx statuses and 416 are judged; the caller fails on the others. A
// 416 means Complete when the kept bytes reach the size the server names
// ("bytes */<size>") or, when it names none, the size the record holds.
Verdict judge_answer(int status, const std::optional<std::string>& content_range,
                     std::optional<std::uint64_t> content_length, std::uint64_t offset,
                     std::uint64_t known_total);

}  // namespace corvane::commands::resume
