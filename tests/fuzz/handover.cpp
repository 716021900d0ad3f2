// Hand-over text from another launch, and the command-line URL rule applied to
// the arguments it carries.
#include "platform/handover.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "app/url_rule.h"
#include "check.h"
#include "core/build_config.h"
#include "core/utf8.h"

namespace {

bool needs_escaping(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::text(data, size);
  const corvane::platform::Handover h = corvane::platform::decode_handover(bytes);

  // Decoding loses nothing before the first NUL but invalid UTF-8: encoding
  // the result gives back the (repaired) text.
  const std::string_view message = bytes.substr(0, bytes.find('\0'));
  const std::string expected = corvane::utf8_lossy(message) + '\0';
  FUZZ_CHECK(corvane::platform::encode_handover(h.cwd, h.args) == expected);
  FUZZ_CHECK(corvane::is_utf8(h.cwd));
  for (const auto& arg : h.args) FUZZ_CHECK(arg.find('|') == std::string::npos);

  const std::array<std::string_view, 1> schemes{corvane::build::kScheme};
  const auto url = corvane::app::deep_link_from_args(h.args, schemes);
  if (url) {
    FUZZ_CHECK(h.args.size() == 2);
    for (unsigned char c : *url) FUZZ_CHECK(!needs_escaping(c));
    // An accepted URL is already in its serialized form.
    const auto again = corvane::app::parse_absolute_url(*url);
    FUZZ_CHECK(again && again->serialized == *url);
    FUZZ_CHECK(std::ranges::find(schemes, std::string_view(again->scheme)) != schemes.end());
  }
  // The URL parser on its own, over the raw bytes.
  if (const auto parsed = corvane::app::parse_absolute_url(message)) {
    for (unsigned char c : parsed->serialized) FUZZ_CHECK(!needs_escaping(c));
    const auto again = corvane::app::parse_absolute_url(parsed->serialized);
    FUZZ_CHECK(again && again->serialized == parsed->serialized && again->scheme == parsed->scheme);
  }
  return 0;
}
