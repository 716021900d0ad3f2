/*
 * Tests how links are read from a command line. `deep_link_from_args` accepts a program path plus
 * one URL of a configured scheme and returns it as the parser writes it; `DeepLinks` remembers the
 * last one accepted; `sign_in_link_from_args` applies a narrower rule for what an update installer
 * is given. The hand-over between instances is covered too, because its encoding can change how
 * many arguments arrive.
 */
#include "app/url_rule.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "app/deep_links.h"
#include "platform/handover.h"

namespace corvane::app {
namespace {

// Compared as a whole, without the colon, so `corvanex` does not match.
constexpr std::array<std::string_view, 1> kSchemes{"corvane"};

TEST(CommandLineUrlRule, AcceptsOnlyOneConfiguredSchemeUrl) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> url;
  };
  // Parsing trims white space at both ends and drops tabs and line breaks inside, so `a\tb`
  // becomes `ab`, while an inner space is kept as %20. An expected value is therefore the
  // normalized URL, not the raw argument.
  const Case cases[] = {
      {{"corvane", "corvane://auth?token=abc"}, "corvane://auth?token=abc"},
      // The scheme is lower-cased by parsing before it is compared.
      {{"corvane", "CORVANE://auth?token=abc"}, "corvane://auth?token=abc"},
      {{"corvane", "CorVane:auth"}, "corvane:auth"},
      {{"corvane", "  corvane://auth?token=a\tb\n"}, "corvane://auth?token=ab"},
      {{"corvane", "corvane://auth?token=a b"}, "corvane://auth?token=a%20b"},
      // A non-ASCII host is percent-encoded, and that form is accepted again.
      {{"corvane", "corvane://caf\xC3\xA9/x"}, "corvane://caf%C3%A9/x"},
      {{"corvane", "corvane://caf%C3%A9/x"}, "corvane://caf%C3%A9/x"},
      // Anything but exactly the program path and one more argument.
      {{"corvane"}, std::nullopt},
      {{"corvane", "corvane://auth?token=abc", "--extra"}, std::nullopt},
      {{}, std::nullopt},
      // Other schemes and text that is no absolute URL.
      {{"corvane", "https://example.com/"}, std::nullopt},
      {{"corvane", "corvanex://auth"}, std::nullopt},
      {{"corvane", "not a url"}, std::nullopt},
      {{"corvane", "/home/me/file"}, std::nullopt},
      {{"corvane", ""}, std::nullopt},
      {{"corvane", "1corvane://auth"}, std::nullopt},
      {{"corvane", "corvane://bad host/"}, std::nullopt},
      {{"corvane", "corvane://auth:99999/"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Rows with fewer than two arguments have no second one to print.
    EXPECT_EQ(deep_link_from_args(c.args, kSchemes), c.url) << (c.args.size() > 1 ? c.args[1] : "(short)");
  }
}

// An argument holding "|" is split by the hand-over, so at the receiving
// instance it no longer counts as a single URL.
TEST(CommandLineUrlRule, BarInsideAnArgumentSplitsItAcrossTheHandover) {
  const auto text = platform::encode_handover("/home/me", {"/usr/bin/corvane", "corvane://auth?token=a|b"});
  const auto received = platform::decode_handover(text);
  // Two arguments go in and three come out, so the rule of exactly one URL after the program path
  // refuses them.
  EXPECT_EQ(received.args, (std::vector<std::string>{"/usr/bin/corvane", "corvane://auth?token=a", "b"}));
  EXPECT_EQ(deep_link_from_args(received.args, kSchemes), std::nullopt);
}

// Only a sign-in link is handed on to the update installer.
TEST(CommandLineUrlRule, SignInLinkIsTheOnlyArgumentForwarded) {
  // The host must be exactly `auth` with no path, so `authX` and `auth/x` are refused, while the
  // query may be absent. A quote is passed on only as %22. A backslash stays as it is in a parsed
  // query, and on a Windows command line one at the end could escape a closing quote, so that link
  // is refused.
  const std::pair<std::vector<std::string>, std::optional<std::string>> cases[] = {
      {{"corvane", "corvane://auth?token=abc"}, "corvane://auth?token=abc"},
      {{"corvane", "CORVANE://auth?token=a b\"c"}, "corvane://auth?token=a%20b%22c"},
      {{"corvane", "corvane://auth"}, "corvane://auth"},
      {{"corvane", "corvane://authX?token=abc"}, std::nullopt},
      {{"corvane", "corvane://auth/x?token=abc"}, std::nullopt},
      {{"corvane", "corvane://open?app=notes"}, std::nullopt},
      {{"corvane", "corvane://auth?token=abc\\"}, std::nullopt},
      {{"corvane", "q\" /S x"}, std::nullopt},
      {{"corvane", "--flag"}, std::nullopt},
      {{"corvane", "corvane://auth?token=abc", "/S"}, std::nullopt},
      {{"corvane"}, std::nullopt},
  };
  for (const auto& [args, link] : cases)
    EXPECT_EQ(sign_in_link_from_args(args, "corvane"), link) << (args.size() > 1 ? args[1] : "(none)");
}

TEST(DeepLinks, CurrentListIsReplacedOnlyByAcceptedUrls) {
  DeepLinks links{"corvane"};
  EXPECT_EQ(links.current(), std::nullopt);
  // A plain start without a link yields nothing and stores nothing.
  EXPECT_EQ(links.apply({"corvane"}), std::nullopt);
  EXPECT_EQ(links.current(), std::nullopt);

  const std::vector<std::string> first{"corvane://auth?token=1"};
  EXPECT_EQ(links.apply({"corvane", "corvane://auth?token=1"}), first);
  EXPECT_EQ(links.current(), first);

  // Three arguments here and a foreign scheme next: both are refused, and neither clears the
  // stored link.
  EXPECT_EQ(links.apply({"corvane", "corvane://auth?token=2", "x"}), std::nullopt);
  EXPECT_EQ(links.apply({"corvane", "https://example.com"}), std::nullopt);
  EXPECT_EQ(links.current(), first);

  const std::vector<std::string> second{"corvane://auth?token=2"};
  // The list holds the parsed form, so the upper-case scheme is stored in lower case, and the new
  // link replaces the first instead of joining it.
  EXPECT_EQ(links.apply({"corvane", "CORVANE://auth?token=2"}), second);
  EXPECT_EQ(links.current(), second);
}

}  // namespace
}  // namespace corvane::app
