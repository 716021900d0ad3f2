// Pure text rules of the Windows layer: UTF-8/UTF-16 conversion, registry
// string decoding, command-line quoting and redirects.
#include <windows.h>
// windows.h must come first.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/windows/url.h"
#include "platform/windows/command_line.h"
#include "platform/windows/registry_value.h"
#include "platform/windows/wide.h"

using namespace corvane;
using namespace corvane::platform::win;

// The number of U+FFFD matters as much as their presence. A sequence cut short after valid bytes
// gives one for the whole piece (E2 82), while bytes that cannot begin or continue a sequence give
// one each: ED A0 80 gives three, C0 AF gives two.
TEST(Wide, ReplacesWhatCannotBeDecoded) {
  struct Case {
    std::string utf8;
    std::wstring utf16;
  } cases[] = {
      {"plain", L"plain"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", L"caf\u00E9 \U0001F600"},
      {"a\xFF"
       "b",
       L"a\uFFFD"
       L"b"},                                   // a byte that never starts a sequence
      {"\xE2\x82", L"\uFFFD"},                  // truncated sequence
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong form
  };
  for (const auto& c : cases) EXPECT_EQ(widen(c.utf8), c.utf16) << c.utf8;

  // A lone high surrogate becomes U+FFFD, which is EF BF BD in UTF-8; narrow_exact gives no value
  // for the same input.
  EXPECT_EQ(narrow(L"x\xD800y"), "x\xEF\xBF\xBDy");
  EXPECT_FALSE(narrow_exact(L"x\xD800y"));
  EXPECT_EQ(narrow_exact(L"\U0001F600"), "\xF0\x9F\x98\x80");
}

// Lays text out as the registry stores it, low byte first: U+DC00 becomes 00 DC. With odd_tail,
// half a code unit follows, so the length is no longer a multiple of two.
std::vector<std::uint8_t> utf16_bytes(std::wstring_view text, bool odd_tail = false) {
  std::vector<std::uint8_t> bytes;
  for (const wchar_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  if (odd_tail) bytes.push_back(0x41);
  return bytes;
}

TEST(RegistryString, DecodesOnlyStringTypes) {
  using namespace std::string_literals;
  // The explicit lengths keep the embedded nulls, which a plain literal would lose: "Notes" plus
  // two nulls is 7. Trailing nulls are dropped, and the null between two REG_MULTI_SZ entries
  // turns into a line feed. Variables stay unexpanded, and empty REG_SZ data is an empty string,
  // not a missing value.
  struct Case {
    DWORD type;
    std::vector<std::uint8_t> data;
    std::optional<std::string> text;
  } cases[] = {
      {REG_SZ, utf16_bytes(std::wstring(L"Notes\0\0", 7)), "Notes"},
      {REG_EXPAND_SZ, utf16_bytes(std::wstring(L"%ProgramFiles%\\x.exe\0", 21)), "%ProgramFiles%\\x.exe"},
      {REG_MULTI_SZ, utf16_bytes(std::wstring(L"one\0two\0\0", 9)), "one\ntwo"},
      {REG_SZ,
       utf16_bytes(std::wstring(L"a\xDC00"
                                L"b",
                                3)),
       "a\xEF\xBF\xBD"
       "b"},
      {REG_SZ, utf16_bytes(L"ok", true), "ok"},  // an odd final byte is dropped
      {REG_SZ, {}, ""},
      {REG_DWORD, {1, 0, 0, 0}, std::nullopt},
      {REG_BINARY, utf16_bytes(L"text"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_registry_string(c.type, c.data), c.text);
}

// Backslashes are special just before a quote: two of them and a quote become five and a quote,
// four for the pair and one for the quote itself. A trailing backslash is doubled when a closing
// quote follows it, and stays single when the argument needs no quotes. An empty argument must
// become a pair of quotes or it would vanish from the line.
TEST(CommandLine, QuotesSoThatTheRuntimeReadsTheSameArguments) {
  struct Case {
    std::wstring arg;
    std::wstring quoted;
  } cases[] = {
      {L"plain", L"plain"},
      {L"", L"\"\""},
      {L"My App.exe", L"\"My App.exe\""},
      {L"C:\\My Files\\", L"\"C:\\My Files\\\\\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
      {L"C:\\no\\spaces\\", L"C:\\no\\spaces\\"},
  };
  for (const auto& c : cases) {
    std::wstring line;
    append_argument(line, c.arg);
    EXPECT_EQ(line, c.quoted);
  }
  EXPECT_EQ(join_arguments({L"taskkill", L"/F", L"/IM", L"Setup.EXE"}), L"taskkill /F /IM Setup.EXE");
}

// A relative name replaces the last path segment and drops the old query, so "z" against /x/y?q
// gives /x/z, while "?p" keeps the path. A file: location comes back unchanged; parse_url is what
// rejects that scheme.
TEST(Url, ResolvesRedirectLocations) {
  struct Case {
    std::string base, location, result;
  } cases[] = {
      {"http://a:1/x/y?q", "http://b/z", "http://b/z"}, {"http://a:1/x/y?q", "//b:2/z", "http://b:2/z"},
      {"https://a/x/y", "/z?k=v", "https://a/z?k=v"},   {"https://a/x/y?q", "z", "https://a/x/z"},
      {"https://a/x/y", "?p", "https://a/x/y?p"},       {"https://a", "z", "https://a/z"},
      {"https://a/x", "file:///C:/x", "file:///C:/x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(net::win::resolve_location(c.base, c.location), c.result) << c.location;
}

// The scheme is matched without regard to case, the fragment is left out of the path, and a
// missing path becomes "/".
TEST(Url, ParsesOnlyHttpAndHttps) {
  const auto url = net::win::parse_url("HTTPS://Example.com:8443/a/b?c=d#frag");
  ASSERT_TRUE(url) << url.error();
  EXPECT_TRUE(url->https);
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->path_and_query, L"/a/b?c=d");
  EXPECT_EQ(net::win::parse_url("http://h")->path_and_query, L"/");
  for (const char* bad : {"file:///C:/x", "ftp://h/x", "not a url", "", "http://"})
    EXPECT_FALSE(net::win::parse_url(bad)) << bad;
}
