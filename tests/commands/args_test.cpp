/*
 * Checks how one named string is read out of a command's JSON arguments, in an optional form that
 * accepts an absent or null key and a required form that rejects both. Each table row is parsed,
 * decoded under a fixed command name and key, then compared with the expected value or the exact
 * error text, so a change of wording in the decoder fails here.
 */
#include "commands/args.h"

#include <gtest/gtest.h>

namespace corvane::commands {
namespace {

TEST(ArgumentDecoding, OptionalName) {
  struct Case {
    const char* args;
    bool ok;
    // nullopt covers both a missing key and an explicit null; an empty string is a value of its
    // own and must stay distinct from it.
    std::optional<std::string> name;
    std::string error;
  };
  const Case cases[] = {
      {R"({"slug":"x"})", true, std::nullopt, ""},
      {R"({"slug":"x","name":null})", true, std::nullopt, ""},
      {R"({"slug":"x","name":"Demo App"})", true, "Demo App", ""},
      {R"({"slug":"x","name":""})", true, "", ""},
      {R"({"slug":"x","name":5})", false, std::nullopt,
       "invalid args `name` for command `uninstall_app`: invalid type: integer `5`, expected a string"},
      {R"({"slug":"x","name":true})", false, std::nullopt,
       "invalid args `name` for command `uninstall_app`: invalid type: boolean `true`, expected a string"},
      {R"({"slug":"x","name":["a"]})", false, std::nullopt,
       "invalid args `name` for command `uninstall_app`: invalid type: sequence, expected a string"},
  };
  for (const auto& c : cases) {
    const auto got = optional_string_arg(Json::parse(c.args), "uninstall_app", "name");
    // The branch below reads the value or the error according to c.ok, so the row must stop here
    // if the two disagree.
    ASSERT_EQ(got.has_value(), c.ok) << c.args;
    if (c.ok) {
      EXPECT_EQ(*got, c.name) << c.args;
    } else {
      EXPECT_EQ(got.error(), c.error) << c.args;
    }
  }
}

TEST(ArgumentDecoding, RequiredString) {
  struct Case {
    const char* args;
    std::string expected;  // value, or the error text
    bool ok;
  };
  // Keys match by exact case, so "Path" counts as missing. Arguments that are null as a whole also
  // report a missing key, while a null under the key itself is a type error.
  const Case cases[] = {
      {R"({"path":""})", "", true},  // content is not validated here
      {R"({"path":"  /a b  ","other":1})", "  /a b  ", true},
      {R"({})", "invalid args `path` for command `run_file`: command run_file missing required key path",
       false},
      {R"({"Path":"/a"})",
       "invalid args `path` for command `run_file`: command run_file missing required key path", false},
      {R"(null)", "invalid args `path` for command `run_file`: command run_file missing required key path",
       false},
      {R"({"path":null})",
       "invalid args `path` for command `run_file`: invalid type: null, expected a string", false},
      {R"({"path":1.5})",
       "invalid args `path` for command `run_file`: invalid type: floating point `1.5`, expected a string",
       false},
      {R"({"path":{"a":1}})",
       "invalid args `path` for command `run_file`: invalid type: map, expected a string", false},
  };
  for (const auto& c : cases) {
    const auto got = string_arg(Json::parse(c.args), "run_file", "path");
    ASSERT_EQ(got.has_value(), c.ok) << c.args;
    EXPECT_EQ(c.ok ? *got : got.error(), c.expected) << c.args;
  }
}

}  // namespace
}  // namespace corvane::commands
