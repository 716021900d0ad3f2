#include "update/check.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <sstream>

#include "support/loopback_server.h"

namespace corvane::update {
namespace {

using corvane::testing::HttpsServer;

// One HTTPS server whose answers are set per path by each test.
class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.https.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      seen_.push_back(req);
      const auto it = answers_.find(req.path);
      if (it == answers_.end()) {
        res.status = 404;
        return;
      }
      res.status = it->second.first;
      res.set_content(it->second.second, "application/json");
    });
    server_.start();
  }

  std::string serve(const std::string& path, int status, const std::string& body) {
    std::lock_guard lock(mutex_);
    answers_[path] = {status, body};
    return server_.url(path);
  }

  Result<std::optional<FoundUpdate>> check(std::vector<std::string> endpoints,
                                           BuildIdentity identity = {"windows", "x86_64",
                                                                     PackageKind::Nsis}) {
    return check_for_update(
        {std::move(endpoints), *parse_version("0.4.0"), std::move(identity), "corvane-updater/0.4.0"});
  }

  HttpsServer server_;
  std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> answers_;
  std::vector<httplib::Request> seen_;
};

constexpr const char* kSingle = R"("url":"https://u.example/c.exe","signature":"c2ln")";
constexpr const char* kPlatforms =
    R"("platforms":{"windows-x86_64":{"url":"https://u.example/plain.exe","signature":"cA=="}})";

// The outcome as one text: "none", "<version> <download url> <date>", or "error: <text>".
std::string outcome(const Result<std::optional<FoundUpdate>>& result) {
  if (!result) return "error: " + result.error();
  if (!*result) return "none";
  const auto& found = **result;
  return found.manifest.version.to_string() + " " + found.download.url + " " +
         found.manifest.pub_date.value_or("-");
}

TEST_F(CheckTest, ReadsManifests) {
  const std::string single = kSingle;
  const std::pair<std::string, std::string> cases[] = {
      {R"({"version":"0.4.0",)" + single + "}", "none"},
      {R"({"version":"0.3.9",)" + single + "}", "none"},
      {R"({"version":"0.5.0",)" + single + "}", "0.5.0 https://u.example/c.exe -"},
      {R"({"version":"v0.5.0",)" + single + "}", "0.5.0 https://u.example/c.exe -"},
      {R"({"version":"vv0.5.0",)" + single + "}", "0.5.0 https://u.example/c.exe -"},
      {R"({"name":"0.5.0",)" + single + "}", "0.5.0 https://u.example/c.exe -"},
      {R"({"version":null,"name":"0.5.0",)" + single + "}", "0.5.0 https://u.example/c.exe -"},
      {R"({"version":"0.5.0","name":"0.5.0",)" + single + "}",
       "error: the update manifest gives the version twice, as `version` and `name`"},
      {R"({)" + single + "}", "error: missing field `version` in the update manifest"},
      {R"({"version":5,)" + single + "}",
       "error: invalid type for `version`: expected a string, found number"},
      {R"({"version":"0.5.0-beta.1",)" + single + "}", "0.5.0-beta.1 https://u.example/c.exe -"},
      {R"({"version":"0.4.0-rc.1",)" + single + "}", "none"},
      {R"({"version":"0.5",)" + single + "}",
       "error: invalid semantic version `0.5`: expected three numbers separated by points"},
      {R"({"version":"01.2.3",)" + single + "}",
       "error: invalid semantic version `01.2.3`: major version has a leading zero"},
      {R"({"version":"0.5.0","pub_date":"2025-01-05T12:00:00+00:00",)" + single + "}",
       "0.5.0 https://u.example/c.exe 2025-01-05T12:00:00Z"},
      {R"({"version":"0.5.0","pub_date":"2025-01-05",)" + single + "}",
       "error: invalid RFC 3339 date-time `2025-01-05`"},
      {R"({"version":"0.5.0","pub_date":null,"notes":null,)" + single + "}",
       "0.5.0 https://u.example/c.exe -"},
      {R"({"version":"0.5.0","version":"0.6.0",)" + single + "}",
       "error: duplicate key `version` in the update manifest"},
      {R"({"version":"0.5.0","platforms":{"windows-x86_64":{"url":"https://a/","url":"https://b/","signature":"s"}}})",
       "error: duplicate key `url` in the update manifest"},
      {R"({"version":"0.5.0","minimumVersion":"0.4.0",)" + single + "}", "0.5.0 https://u.example/c.exe -"},
      {R"({"version":"0.5.0","signature":"c2ln"})",
       "error: the `url` field was not set on the updater response"},
      {R"({"version":"0.5.0","url":null})", "error: the `url` field was not set on the updater response"},
      {R"({"version":"0.5.0","url":"https://u.example/c.exe"})",
       "error: the `signature` field was not set on the updater response"},
      {R"({"version":"0.5.0",)" + std::string(kPlatforms) + "," + single + "}",
       "0.5.0 https://u.example/plain.exe -"},
      {R"({"version":"0.5.0","platforms":{"windows-x86_64":{"url":"https://u.example/plain.exe","signature":"p"},)"
       R"("windows-x86_64-nsis":{"url":"https://u.example/nsis.exe","signature":"n"}}})",
       "0.5.0 https://u.example/nsis.exe -"},
      {R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"https://u.example/l","signature":"l"}}})",
       "error: None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were found in "
       "the response `platforms` object"},
      {R"({"version":"0.5.0","platforms":{"windows-x86_64":{"url":"https://u.example/p"}}})",
       "error: missing field `signature` in platform `windows-x86_64`"},
      {R"({"version":"0.5.0","platforms":{"windows-x86_64":{"url":"u.example/p","signature":"s"}}})",
       "error: invalid URL `u.example/p` in platform `windows-x86_64`"},
      {R"({"version":"0.5.0","url":"http://u.example/c.exe","signature":"c2ln"})",
       "error: " + std::string(kHttpDownloadRefused)},
      {R"(["version","0.5.0"])",
       "error: invalid type for the update manifest: expected an object, found array"},
  };
  int n = 0;
  for (const auto& [body, expected] : cases) {
    const auto url = serve("/case/" + std::to_string(n++), 200, body);
    EXPECT_EQ(outcome(check({url})), expected) << body;
  }
}

TEST_F(CheckTest, PlatformKeysFollowTheBuild) {
  const auto url = serve("/latest.json", 200,
                         R"({"version":"0.5.0","platforms":{)"
                         R"("linux-x86_64-deb":{"url":"https://u.example/x.deb","signature":"d"},)"
                         R"("linux-x86_64":{"url":"https://u.example/x.run","signature":"r"},)"
                         R"("windows-x86_64-nsis":{"url":"https://u.example/x.exe","signature":"n"}}})");
  EXPECT_EQ(outcome(check({url}, {"linux", "x86_64", PackageKind::Deb})), "0.5.0 https://u.example/x.deb -");
  EXPECT_EQ(outcome(check({url}, {"linux", "x86_64", PackageKind::Rpm})), "0.5.0 https://u.example/x.run -");
  EXPECT_EQ(outcome(check({url}, {"linux", "x86_64", std::nullopt})), "0.5.0 https://u.example/x.run -");
  // Without a recorded kind the suffixed key is not tried, even when present.
  EXPECT_EQ(outcome(check({url}, {"windows", "x86_64", std::nullopt})),
            "error: None of the fallback platforms `[\"windows-x86_64\"]` were found in the response "
            "`platforms` object");
  EXPECT_EQ(
      outcome(check({url}, {"linux", "aarch64", PackageKind::AppImage})),
      "error: None of the fallback platforms `[\"linux-aarch64-appimage\", \"linux-aarch64\"]` were found "
      "in the response `platforms` object");
}

TEST_F(CheckTest, StatusesAndTheOrderOfEndpoints) {
  const std::string valid = R"({"version":"0.5.0",)" + std::string(kSingle) + "}";
  const auto missing = server_.url("/missing");
  const auto failing = serve("/500", 500, valid);
  const auto empty = serve("/204", 204, "not even JSON");
  const auto good = serve("/good", 200, valid);
  const auto not_json = serve("/text", 200, "<html>maintenance</html>");
  const auto invalid = serve("/invalid", 200, R"({"version":"0.5"})");
  const auto old = serve("/old", 200, R"({"version":"0.1.0",)" + std::string(kSingle) + "}");

  const std::string no_release = "error: " + std::string(kNoValidRelease);
  EXPECT_EQ(outcome(check({missing})), no_release);
  EXPECT_EQ(outcome(check({failing})), no_release);
  EXPECT_EQ(outcome(check({missing, failing})), no_release);
  EXPECT_EQ(outcome(check({empty, good})), "none");
  EXPECT_EQ(outcome(check({missing, failing, good})), "0.5.0 https://u.example/c.exe -");
  // A manifest that is read ends the search, newer or not.
  EXPECT_EQ(outcome(check({old, good})), "none");
  // An invalid manifest is remembered but forgotten once a later one is read.
  EXPECT_EQ(outcome(check({invalid, good})), "0.5.0 https://u.example/c.exe -");
  EXPECT_EQ(outcome(check({invalid, missing})),
            "error: invalid semantic version `0.5`: expected three numbers separated by points");
  // A body that is not JSON ends the check at once: the next endpoint is not asked.
  seen_.clear();
  const auto not_json_result = check({not_json, good});
  ASSERT_FALSE(not_json_result);
  EXPECT_NE(not_json_result.error().find("parse error"), std::string::npos) << not_json_result.error();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].path, "/text");
}

TEST_F(CheckTest, TransportFailuresCarryTheClientsText) {
  HttpsServer untrusted(false);
  untrusted.https.Get("/latest.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"version":"0.5.0","url":"https://u/","signature":"s"})", "application/json");
  });
  untrusted.start();
  const auto bad_certificate = check({untrusted.url("/latest.json")});
  ASSERT_FALSE(bad_certificate);
  EXPECT_NE(bad_certificate.error().find("certificate"), std::string::npos) << bad_certificate.error();

  // A port that nobody listens on: the one just used by a server that is gone.
  std::string closed;
  {
    HttpsServer gone;
    gone.start();
    closed = gone.url("/latest.json");
  }
  const auto refused = check({closed});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error(), kNoValidRelease);
  EXPECT_FALSE(refused.error().empty());

  // A later endpoint that answers still wins over a remembered transport failure.
  const auto good = serve("/good", 200, R"({"version":"0.5.0",)" + std::string(kSingle) + "}");
  EXPECT_EQ(outcome(check({closed, good})), "0.5.0 https://u.example/c.exe -");
}

TEST_F(CheckTest, SendsTheHeadersAndFillsThePlaceholders) {
  serve("/windows/x86_64/0.4.0/nsis", 204, "");
  ASSERT_EQ(outcome(check({server_.url("/%7B%7Btarget%7D%7D/{{arch}}/{{current_version}}/{{bundle_type}}")})),
            "none");
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].path, "/windows/x86_64/0.4.0/nsis");
  EXPECT_EQ(seen_[0].get_header_value("Accept"), "application/json");
  EXPECT_EQ(seen_[0].get_header_value("User-Agent"), "corvane-updater/0.4.0");
}

// What a check writes to standard error, line by line.
std::vector<std::string> diagnostics_of(const std::function<void()>& run) {
  ::testing::internal::CaptureStderr();
  run();
  std::istringstream captured(::testing::internal::GetCapturedStderr());
  std::vector<std::string> lines;
  for (std::string line; std::getline(captured, line);) lines.push_back(line);
  return lines;
}

// A password and a token in the address, which no diagnostic line may show.
std::string with_secrets(const std::string& url) {
  return "https://user:secret-password@" + url.substr(std::string("https://").size()) + "?token=secret-token";
}

TEST_F(CheckTest, WritesDiagnosticLinesWithoutSecrets) {
  std::string closed;
  {
    HttpsServer gone;
    gone.start();
    closed = gone.url("/latest.json");
  }
  const auto missing = server_.url("/missing");
  const auto good = serve("/good", 200, R"({"version":"0.5.0",)" + std::string(kPlatforms) + "}");
  const auto invalid = serve("/invalid", 200, R"({"version":"0.5"})");
  const auto empty = serve("/204", 204, "");

  struct Case {
    std::vector<std::string> endpoints;
    std::vector<std::string> starts;  // each line begins with its entry
  };
  const Case cases[] = {
      {{with_secrets(missing), with_secrets(closed), with_secrets(good)},
       {"checking for updates " + missing + "?…",
        "update endpoint did not respond with a successful status code",
        "checking for updates " + closed + "?…",
        "failed to check for updates: ", "checking for updates " + good + "?…",
        "Searching for updater target 'windows-x86_64-nsis' in release data",
        "Searching for updater target 'windows-x86_64' in release data"}},
      {{invalid, empty},
       {"checking for updates " + invalid,
        "failed to deserialize update response: invalid semantic version `0.5`: expected three numbers "
        "separated by points",
        "checking for updates " + empty, "update endpoint returned 204 No Content"}},
  };
  for (const auto& [endpoints, starts] : cases) {
    Result<std::optional<FoundUpdate>> result;
    const auto lines = diagnostics_of([&] { result = check(endpoints); });
    ASSERT_EQ(lines.size(), starts.size()) << ::testing::PrintToString(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].substr(0, starts[i].size()), starts[i]);
      EXPECT_EQ(lines[i].find("secret"), std::string::npos) << lines[i];
    }
  }
}

}  // namespace
}  // namespace corvane::update
