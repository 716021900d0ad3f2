/*
 * Holds the rules for continuing an interrupted download, without touching disk or network and
 * without keeping state between calls. A file's name and digest give the names its partial is
 * stored under, and a record travels through record_text and parse_record as JSON. For the next
 * attempt the stored validator and the count of kept bytes become request headers, and
 * judge_answer then decides from the reply whether the kept bytes can be extended.
 */
#include "commands/resume.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <span>

#include "commands/path_component.h"
#include "core/json.h"
#include "crypto/sha256.h"

namespace corvane::commands::resume {
namespace {

constexpr std::string_view kPrefix = ".corvane-";
constexpr std::string_view kDataSuffix = ".partial";
// The folder scan in partial_download.cpp strips ".json" or ".json.new" to get from a record to
// its data file, so both record suffixes must stay the data suffix plus exactly those endings.
constexpr std::string_view kRecordSuffix = ".partial.json";
constexpr std::string_view kStagedRecordSuffix = ".partial.json.new";
// Shared by partial_names and is_partial_name. With another value, partials already on disk would
// no longer be recognised, neither resumed nor cleaned up.
constexpr std::size_t kNameDigits = 16;

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_hex_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Decimal digits only (no sign, no spaces), within 64 bits.
std::optional<std::uint64_t> parse_count(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number beyond 64 bits, such as 18446744073709551616, is reported as an error here and gives
  // none instead of a wrapped value.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The size in a 416's "bytes */<size>"; none for anything else.
std::optional<std::uint64_t> unsatisfied_size(std::string_view text) {
  constexpr std::string_view kUnit = "bytes */";
  if (text.size() < kUnit.size() || lower_ascii(text.substr(0, kUnit.size())) != kUnit) return std::nullopt;
  return parse_count(text.substr(kUnit.size()));
}

}  // namespace

std::string record_text(const PartialRecord& record) {
  return to_json_text(Json{{"url", record.url},
                           {"validator", record.validator},
                           {"sha256", record.sha256},
                           {"fileName", record.file_name},
                           {"total", record.total},
                           {"bytes", record.bytes}});
}

Result<PartialRecord> parse_record(std::string_view text) {
  // With exceptions turned off, malformed text yields a discarded value, which the is_object check
  // below refuses like any other non-object.
  const Json json = Json::parse(text, nullptr, false);
  const auto text_at = [&](const char* key) -> const Json* {
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? &*it : nullptr;
  };
  // A count written as -1 or 1.5 is not held as an unsigned number, so it is treated as a lacking
  // field rather than converted.
  const auto count_at = [&](const char* key) -> const Json* {
    const auto it = json.find(key);
    return it != json.end() && it->is_number_unsigned() ? &*it : nullptr;
  };
  if (!json.is_object()) return fail("The partial download's record is not a JSON object");
  const Json* url = text_at("url");
  const Json* validator = text_at("validator");
  const Json* sha256 = text_at("sha256");
  const Json* file_name = text_at("fileName");
  const Json* total = count_at("total");
  const Json* bytes = count_at("bytes");
  if (!url || !validator || !sha256 || !file_name || !total || !bytes)
    return fail("The partial download's record lacks a field");
  PartialRecord record{url->get<std::string>(),     validator->get<std::string>(),
                       sha256->get<std::string>(),  file_name->get<std::string>(),
                       total->get<std::uint64_t>(), bytes->get<std::uint64_t>()};
  // A total of 0 stands for an unknown size and therefore sets no limit on the bytes.
  if (record.total != 0 && record.bytes > record.total)
    return fail("The partial download's record holds more bytes than the file has");
  return record;
}

PartialNames partial_names(std::string_view file_name, std::string_view sha256) {
  crypto::Sha256 hasher;
  // Names that name_key makes equal, and digests differing only in letter case, lead to the same
  // partial; a release with another digest gets its own. The line break separates the two parts in
  // the hashed text.
  const std::string key = name_key(file_name) + '\n' + digest_key(sha256);
  hasher.update(std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
  const std::string stem = std::string(kPrefix) + crypto::to_hex(hasher.finish()).substr(0, kNameDigits);
  return {stem + std::string(kDataSuffix), stem + std::string(kRecordSuffix),
          stem + std::string(kStagedRecordSuffix)};
}

std::string digest_key(std::string_view sha256) { return lower_ascii(sha256); }

// The folder scan picks the files it may delete by this test, so the whole name has to match:
// prefix, 16 lower-case hex digits and one of the three suffixes with nothing after it.
bool is_partial_name(std::string_view name) {
  if (!name.starts_with(kPrefix)) return false;
  name.remove_prefix(kPrefix.size());
  if (name.size() < kNameDigits || !is_hex_digits(name.substr(0, kNameDigits))) return false;
  name.remove_prefix(kNameDigits);
  return name == kDataSuffix || name == kRecordSuffix || name == kStagedRecordSuffix;
}

std::string validator_of(const std::optional<std::string>& etag,
                         const std::optional<std::string>& last_modified) {
  // A strong ETag is a quoted text; "W/" marks a weak one.
  if (etag && etag->size() >= 2 && etag->front() == '"' && etag->back() == '"') return *etag;
  // A weak ETag lands here too: it vouches only for equivalent content, not for identical bytes,
  // which joining two parts needs.
  if (last_modified && !last_modified->empty()) return *last_modified;
  // Empty means no usable validator, and range_headers then sends no If-Range.
  return {};
}

std::vector<net::Header> range_headers(std::uint64_t offset, std::string_view validator) {
  // Positions count from 0, so with 500 bytes kept "bytes=500-" starts at the first missing one.
  // If-Range makes a server whose file has changed send the whole new file instead of a part that
  // would not fit the kept bytes.
  std::vector<net::Header> headers{{"Range", "bytes=" + std::to_string(offset) + "-"}};
  if (!validator.empty()) headers.push_back({"If-Range", std::string(validator)});
  return headers;
}

std::optional<ContentRange> parse_content_range(std::string_view text) {
  constexpr std::string_view kUnit = "bytes ";
  if (text.size() < kUnit.size() || lower_ascii(text.substr(0, kUnit.size())) != kUnit) return std::nullopt;
  text.remove_prefix(kUnit.size());
  const auto dash = text.find('-');
  const auto slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  const auto first = parse_count(text.substr(0, dash));
  const auto last = parse_count(text.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *first > *last) return std::nullopt;
  ContentRange range{*first, *last, std::nullopt};
  const std::string_view total = text.substr(slash + 1);
  if (total != "*") {
    range.total = parse_count(total);
    // The last position is inclusive: "bytes 500-999/1000" is accepted, while "bytes
    // 500-1000/1000" names a byte past the end.
    if (!range.total || *last >= *range.total) return std::nullopt;
  }
  return range;
}

// Statuses other than 416 and 206 all come out as Whole, error statuses included, so that verdict
// alone does not say the request succeeded. A partial answer must pass every check below before it
// may be appended.
Verdict judge_answer(int status, const std::optional<std::string>& content_range,
                     std::optional<std::uint64_t> content_length, std::uint64_t offset,
                     std::uint64_t known_total) {
  if (status == 416) {
    // The range asked for began at the end: nothing was missing (a launcher
    // that ended between the last byte and the rename leaves that).
    const auto size = content_range ? unsatisfied_size(*content_range) : std::nullopt;
    const std::uint64_t whole = size.value_or(known_total);
    const bool at_end = offset > 0 && whole == offset && (known_total == 0 || known_total == offset);
    return at_end ? Verdict{Answer::Complete, offset} : Verdict{Answer::Refused, known_total};
  }
  if (status != 206) return {Answer::Whole, content_length.value_or(0)};

  const auto range = content_range ? parse_content_range(*content_range) : std::nullopt;
  // A part starting anywhere else would leave a gap or repeat bytes when written at the offset.
  if (!range || range->first != offset) return {Answer::Refused, known_total};
  if (range->total && known_total != 0 && *range->total != known_total) return {Answer::Refused, known_total};
  // Stays 0 when neither the answer nor the record knows the size; the end check below is then
  // skipped.
  const std::uint64_t total = range->total.value_or(known_total);
  // The rest was asked for, so the answer must run to the file's end.
  if (total != 0 && range->last != total - 1) return {Answer::Refused, known_total};
  // Both ends are included, so 500-999 must come with a length of 500.
  if (content_length && *content_length != range->last - range->first + 1)
    return {Answer::Refused, known_total};
  return {Answer::Continue, total};
}

}  // namespace corvane::commands::resume
