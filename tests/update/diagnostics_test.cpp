#include "update/diagnostics.h"

#include <gtest/gtest.h>

namespace corvane::update {
namespace {

TEST(Diagnostics, AddressesLoseWhatCouldBeASecret) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://u.example/launcher/latest.json", "https://u.example/launcher/latest.json"},
      {"https://user:pw@u.example:8443/latest.json", "https://u.example:8443/latest.json"},
      {"https://u.example/latest.json?key=abc&x=1", "https://u.example/latest.json?…"},
      {"https://u.example/latest.json#t=abc", "https://u.example/latest.json?…"},
      {"https://a:b@u.example?key=abc", "https://u.example?…"},
      {"http://[::1]:8787/x?k=v", "http://[::1]:8787/x?…"},
      // Inside a message: only the address changes, up to what encloses it.
      {"invalid URL `https://u:p@h/a?sig=abc` in platform `windows-x86_64`",
       "invalid URL `https://h/a?…` in platform `windows-x86_64`"},
      {"from https://h/a?k=1 to HTTPS://u:p@g/b?k=2.", "from https://h/a?… to HTTPS://g/b?…"},
      {"no address: a://, ://x?y and u.example/p?k=v", "no address: a://, ://x?y and u.example/p?k=v"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(without_secrets(text), expected) << text;
}

}  // namespace
}  // namespace corvane::update
