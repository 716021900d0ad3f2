/*
 * Turns the text of an update manifest into one download for this build. parse_manifest_body reads
 * the JSON and notes a repeated key, read_manifest checks the fields and fills a Manifest, and
 * choose_download picks the entry for a build identity. A repeated key does not fail the parse: it
 * travels in ManifestBody and read_manifest refuses it. On success read_manifest sets either
 * `platforms` or `single`, and choose_download relies on that when it dereferences `single`.
 */
#include "update/manifest.h"

#include <set>
#include <vector>

#include "update/diagnostics.h"
#include "update/rfc3339.h"

namespace corvane::update {
namespace {

// An optional key: absent and JSON null are the same.
const Json* find_value(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// Has three outcomes: an error for a value that is not a string, an empty optional for an absent
// or null key, and otherwise the text. Callers test the Result first and the optional second.
Result<std::optional<std::string>> optional_string(const Json& object, const char* key) {
  const Json* value = find_value(object, key);
  if (!value) return std::optional<std::string>();
  if (!value->is_string()) {
    return fail(std::string("invalid type for `") + key + "`: expected a string, found " +
                value->type_name());
  }
  return std::optional<std::string>(value->get<std::string>());
}

// Checks the scheme and that something follows the colon, nothing more: `https:x` passes, `/a:b`
// fails at its first character and `https:` fails because the rest is empty.
bool is_absolute_url(const std::string& url) {
  // scheme ":" with the scheme's own characters (RFC 3986, section 3.1).
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = url[i];
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alpha && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
      return false;
    }
  }
  return colon + 1 < url.size();
}

Result<Download> read_platform_entry(const std::string& key, const Json& entry) {
  if (!entry.is_object()) {
    return fail("invalid type for platform `" + key + "`: expected an object, found " + entry.type_name());
  }
  Download download;
  for (const char* field : {"url", "signature"}) {
    auto value = optional_string(entry, field);
    if (!value) return fail(value.error() + " in platform `" + key + "`");
    if (!*value) return fail(std::string("missing field `") + field + "` in platform `" + key + "`");
    (field[0] == 'u' ? download.url : download.signature) = **value;
  }
  if (!is_absolute_url(download.url)) {
    return fail("invalid URL `" + download.url + "` in platform `" + key + "`");
  }
  return download;
}

}  // namespace

Result<ManifestBody> parse_manifest_body(std::string_view text) {
  ManifestBody body;
  // One set of keys for each object still open, so the same name at two depths is no duplicate: in
  // {"a":{"a":1}} the inner `a` goes into a second set.
  std::vector<std::set<std::string>> seen;
  const auto track_keys = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        seen.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        seen.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!seen.back().insert(parsed.get<std::string>()).second && !body.duplicate_key) {
          body.duplicate_key = parsed.get<std::string>();
        }
        break;
      default:
        break;
    }
    // True keeps the value; false would make the JSON parser drop it from the result.
    return true;
  };
  try {
    body.value = Json::parse(text.begin(), text.end(), track_keys);
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
  return body;
}

Result<Manifest> read_manifest(const ManifestBody& body) {
  const Json& json = body.value;
  if (!json.is_object()) {
    return fail(std::string("invalid type for the update manifest: expected an object, found ") +
                json.type_name());
  }
  if (body.duplicate_key) return fail("duplicate key `" + *body.duplicate_key + "` in the update manifest");

  Manifest manifest;
  manifest.raw = json;

  const auto version = TRY(optional_string(json, "version"));
  const auto name = TRY(optional_string(json, "name"));
  if (version && name) return fail("the update manifest gives the version twice, as `version` and `name`");
  if (!version && !name) return fail("missing field `version` in the update manifest");
  // A view into the string held by `version` or `name`, which both outlive it. Each leading `v` is
  // dropped before parsing, so `v1.2.0` and `vv1.2.0` both read as 1.2.0.
  std::string_view text = version ? *version : *name;
  while (text.starts_with('v')) text.remove_prefix(1);
  manifest.version = TRY(parse_version(text));

  manifest.notes = TRY(optional_string(json, "notes"));

  if (const auto date = TRY(optional_string(json, "pub_date"))) {
    manifest.pub_date = TRY(canonical_rfc3339(*date));
  }

  // Once `platforms` is present, a top-level `url` or `signature` is not looked at. An empty
  // object is accepted here and fails later in choose_download.
  if (const Json* platforms = find_value(json, "platforms")) {
    if (!platforms->is_object()) {
      return fail(std::string("invalid type for `platforms`: expected an object, found ") +
                  platforms->type_name());
    }
    std::map<std::string, Download> entries;
    // One bad entry refuses the whole manifest, even when this build would use another key.
    for (const auto& [key, entry] : platforms->items()) {
      entries.emplace(key, TRY(read_platform_entry(key, entry)));
    }
    manifest.platforms = std::move(entries);
    return manifest;
  }

  auto url = TRY(optional_string(json, "url"));
  if (!url) return fail("the `url` field was not set on the updater response");
  auto signature = TRY(optional_string(json, "signature"));
  if (!signature) return fail("the `signature` field was not set on the updater response");
  if (!is_absolute_url(*url)) return fail("invalid URL `" + *url + "` in the update manifest");
  manifest.single = Download{std::move(*url), std::move(*signature)};
  return manifest;
}

// Expects a manifest that read_manifest returned, since one with neither form set has no `single`
// to dereference. The order of platform_keys decides: the first key found wins, even if later ones
// are present too.
Result<Download> choose_download(const Manifest& manifest, const BuildIdentity& identity) {
  if (!manifest.platforms) return *manifest.single;
  const std::vector<std::string> keys = platform_keys(identity);
  std::string tried;
  for (const auto& key : keys) {
    write_diagnostic("Searching for updater target '" + key + "' in release data");
    if (const auto it = manifest.platforms->find(key); it != manifest.platforms->end()) {
      return it->second;
    }
    tried += (tried.empty() ? "\"" : ", \"") + key + '"';
  }
  return fail("None of the fallback platforms `[" + tried +
              "]` were found in the response `platforms` object");
}

}  // namespace corvane::update
