/*
 * Drives the updater end to end against a local HTTPS server: a check fetches the manifest and
 * returns JSON with a handle, and installing by that handle downloads, verifies, places and starts
 * the installer. The fixture's manifest and work folder are the shared state; the server reads
 * both at request time, so a test publishes first and may alter either between steps. A successful
 * install ends the process, so the one test that expects it runs the call in a child process,
 * while the others expect a refusal or stop earlier.
 */
#include "update/updater.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/loopback_server.h"
#include "support/minisign_tool.h"
#include "update/build_identity.h"
#include "zip_builder.h"

namespace corvane::update {
namespace {

namespace fs = std::filesystem;
using corvane::testing::HttpsServer;
using corvane::testing::MinisignKey;
using corvane::testing::read_text;
using corvane::testing::TempFolder;

// The installer that a Linux update carries: a script that records how it was
// started, written to a temporary name first so the reader never sees half of it.
constexpr const char* kInstallerScript =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$0\" \"$@\" > \"$CORVANE_TEST_INSTALLER_LOG.part\"\n"
    "mv \"$CORVANE_TEST_INSTALLER_LOG.part\" \"$CORVANE_TEST_INSTALLER_LOG\"\n";

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The updater gets a temporary folder of its own below work_, because work_ also holds the
    // keys and published files and is never empty. TMPDIR has to be set before an install creates
    // its update folder.
    temp_root_ = work_ / "tmp";
    fs::create_directory(temp_root_);
    setenv("TMPDIR", temp_root_.c_str(), 1);
    // The manifest is serialised for each request, so a test's change to manifest_ shows up at the
    // next check without restarting the server.
    server_.https.Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(manifest_.dump(), "application/json");
    });
    server_.https.Get("/files/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
      // Recorded before the file is looked up, so requests that end in a 404 are kept as well.
      accepts_.push_back(req.get_header_value("Accept"));
      const fs::path file = work_ / req.matches[1].str();
      if (!fs::exists(file)) {
        res.status = 404;
        return;
      }
      res.set_content(read_text(file), "application/octet-stream");
    });
    server_.start();
  }
  void TearDown() override { unsetenv("TMPDIR"); }

  // Publishes `content` as the 0.5.0 release for this build, signed by
  // `signer` with the trusted comment that scripts/release writes.
  void publish(const std::string& name, const std::string& content, const MinisignKey& signer,
               const std::string& trusted_comment = "file:update.run\tversion:0.5.0") {
    // The file must be on disk before the manifest is built, because signing reads it from there.
    // The signature covers the content at this moment; a test that rewrites the file afterwards
    // gets a download that no longer matches.
    corvane::testing::write_bytes(work_ / name, content);
    const std::string key = platform_keys(current_build_identity()).back();
    manifest_ = {{"version", "v0.5.0"},
                 {"notes", "Faster installs"},
                 {"pub_date", "2025-01-05T12:00:00Z"},
                 {"minimumVersion", "0.3.0"},
                 {"platforms",
                  {{key,
                    {{"url", server_.url("/files/" + name)},
                     {"signature", signer.sign(work_ / name, false, trusted_comment)}}}}}};
  }

  // The running version 0.4.0 is below the published 0.5.0, so a check finds an update. The
  // startup argument contains a space so that the install test can see whether it arrives as one
  // argument.
  std::unique_ptr<Updater> make_updater(std::function<void()> before_exit = {}) {
    Settings settings;
    settings.endpoints = {server_.url("/latest.json")};
    settings.pubkey = key_.public_key_base64();
    settings.current_version = "0.4.0";
    settings.product_name = "Corvane";
    settings.startup_args = {"corvane://auth?token=a b"};
    auto updater = Updater::create(std::move(settings), std::move(before_exit));
    // Throws because GoogleTest's ASSERT macros can only be used in functions that return void.
    if (!updater) throw std::runtime_error(updater.error());
    return std::move(*updater);
  }

  // Every call makes a new check and so yields a new handle. Both layers are tested: the check
  // itself may fail, or it may succeed and find nothing.
  std::uint64_t check_handle(Updater& updater) {
    auto found = updater.check();
    if (!found || !*found) throw std::runtime_error("no update found");
    return (**found)["handle"].get<std::uint64_t>();
  }

  bool temp_root_is_empty() const { return fs::is_empty(temp_root_); }

  TempFolder work_;
  fs::path temp_root_;
  // Built from work_.path(), so work_ has to stay declared above it: members are initialised in
  // declaration order.
  MinisignKey key_{work_.path(), "publisher"};
  HttpsServer server_;
  Json manifest_;
  std::vector<std::string> accepts_;
};

// The plain http endpoint is refused at creation, before any request, unless the settings allow
// it. An empty endpoint list passes creation and fails only when a check is made.
TEST_F(UpdaterTest, SettingsAreCheckedAtCreation) {
  Settings settings;
  settings.current_version = "0.4.0";
  settings.endpoints = {"http://127.0.0.1:8787/launcher/latest.json"};
  auto refused = Updater::create(settings, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The configured updater endpoint must use a secure protocol like `https`.");

  settings.allow_http_endpoints = true;
  EXPECT_TRUE(Updater::create(settings, {}));

  settings.endpoints.clear();
  auto empty = Updater::create(settings, {});
  ASSERT_TRUE(empty);
  EXPECT_EQ((*empty)->check().error(), "Updater does not have any endpoints set.");
}

TEST_F(UpdaterTest, CheckGivesTheAvailableUpdate) {
  publish("update.run", kInstallerScript, key_);
  auto updater = make_updater();
  auto found = updater->check();
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(*found);
  const Json& update = **found;
  EXPECT_TRUE(update["handle"].is_number_unsigned());
  EXPECT_EQ(update["currentVersion"], "0.4.0");
  EXPECT_EQ(update["version"], "0.5.0");
  EXPECT_EQ(update["date"], "2025-01-05T12:00:00Z");
  EXPECT_EQ(update["body"], "Faster installs");
  EXPECT_EQ(update["rawJson"], manifest_);
  // A second check of the same release must not reuse the first handle.
  EXPECT_NE(check_handle(*updater), update["handle"].get<std::uint64_t>());

  // The full-manifest comparison above has to come before these changes. Missing notes and date
  // must appear in the result as null.
  manifest_.erase("notes");
  manifest_.erase("pub_date");
  const Json bare = **updater->check();
  EXPECT_TRUE(bare["date"].is_null());
  EXPECT_TRUE(bare["body"].is_null());
}

TEST_F(UpdaterTest, RefusedDownloadsLeaveTheLauncherRunningAndTheDiskUntouched) {
  const MinisignKey other(work_.path(), "other");
  const auto zip = corvane::testing::make_zip({{"Corvane-setup.exe", "MZ installer"}});
  struct Case {
    std::string name;
    // Run inside the loop, not while the table is built, because the cases overwrite the same
    // manifest and mostly the same file.
    std::function<void()> prepare;
    std::string error;
  };
  const Case cases[] = {
      {"missing file",
       [&] {
         // Published first and removed afterwards, since signing needs the file to exist.
         publish("update.run", kInstallerScript, key_);
         fs::remove(work_ / "update.run");
       },
       "Download request failed with status: 404 Not Found"},
      {"changed byte",
       [&] {
         publish("update.run", kInstallerScript, key_);
         corvane::testing::write_bytes(work_ / "update.run", std::string(kInstallerScript) + " ");
       },
       "The signature verification failed"},
      {"other key", [&] { publish("update.run", kInstallerScript, other); },
       "The signature was created with a different key than the one provided"},
      // An older release, validly signed, offered again under a new version.
      {"replayed release",
       [&] { publish("update.run", kInstallerScript, key_, "file:update.run\tversion:0.3.0"); },
       "The signature is for version 0.3.0, but the update offers version 0.5.0"},
      {"replayed release signed in the earlier form",
       [&] { publish("update.run", kInstallerScript, key_, "corvane 0.3.0 Corvane-0.3.0-setup.exe"); },
       "The signature is for version 0.3.0, but the update offers version 0.5.0"},
      {"two versions", [&] { publish("update.run", kInstallerScript, key_, "version:0.5.0 version:0.3.0"); },
       "The signature names more than one version"},
      {"unknown bytes", [&] { publish("update.bin", "%PDF-1.7", key_); }, "invalid updater binary format"},
      // The Windows installers are signed and valid, but cannot be started on Linux.
      {"windows installer", [&] { publish("update.exe", "MZ\x90", key_); }, "invalid updater binary format"},
      {"zip without a linux installer",
       [&] { publish("update.zip", std::string(zip.begin(), zip.end()), key_); },
       "binary for the current target not found in the archive"},
  };
  for (const auto& c : cases) {
    c.prepare();
    auto updater = make_updater([] { ADD_FAILURE() << "before_exit ran"; });
    // The check has to succeed in every case, which places the refusal in the download and install
    // step.
    const auto handle = check_handle(*updater);
    auto result = updater->download_and_install(handle, {});
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
    EXPECT_TRUE(temp_root_is_empty()) << c.name << ": a refused update leaves no folder behind";
  }
  EXPECT_EQ(accepts_.back(), "application/octet-stream");

  // This updater has made no check, so it has handed out no handles at all.
  auto updater = make_updater();
  EXPECT_EQ(updater->download_and_install(12345, {}).error(), "No update is known under the handle 12345");
}

// A verified installer that the system cannot start (here: its interpreter is
// missing) keeps the launcher running and gives the page the system's text.
TEST_F(UpdaterTest, AnInstallerThatCannotStartIsReportedAndTheLauncherStays) {
  // The script file exists and is correctly signed, but the system reports error 2 for the
  // interpreter named in its first line. The update folder already exists by then and must be
  // removed again.
  publish("update.run", "#!/nonexistent/interpreter\n", key_);
  auto updater = make_updater([] { ADD_FAILURE() << "before_exit ran"; });
  auto result = updater->download_and_install(check_handle(*updater), {});
  EXPECT_EQ(result, Result<void>(fail("No such file or directory (os error 2)")));
  EXPECT_TRUE(temp_root_is_empty());
}

TEST_F(UpdaterTest, RedirectsFromHttpsToHttpAreRefused) {
  // The plain server really answers, so a client that followed the redirect would fail with some
  // other message, or not at all. Comparing the exact text shows that the redirect itself was
  // refused.
  corvane::testing::LoopbackServer plain;
  plain.http.Get("/(.*)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  plain.start();
  server_.https.Get("/to-http/(.*)", [&](const httplib::Request& req, httplib::Response& res) {
    res.set_redirect(plain.url("/" + req.matches[1].str()));
  });
  publish("update.run", kInstallerScript, key_);

  // Built by hand because make_updater points straight at the manifest, and here the manifest
  // request itself must be redirected.
  Settings settings;
  settings.endpoints = {server_.url("/to-http/latest.json")};
  settings.pubkey = key_.public_key_base64();
  settings.current_version = "0.4.0";
  settings.product_name = "Corvane";
  auto checker = Updater::create(settings, {});
  ASSERT_TRUE(checker);
  auto checked = (*checker)->check();
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "Redirect from https to http refused");

  // Now only the download is redirected: the check goes to the direct endpoint and succeeds. The
  // manifest has a single platform, so begin() is the entry in use, and its signature stays valid.
  manifest_["platforms"].begin().value()["url"] = server_.url("/to-http/files/update.run");
  auto updater = make_updater([] { ADD_FAILURE() << "before_exit ran"; });
  auto installed = updater->download_and_install(check_handle(*updater), {});
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "Redirect from https to http refused");
}

TEST_F(UpdaterTest, ReportsDownloadProgress) {
  const std::string content = std::string(kInstallerScript) + std::string(300000, '#');
  publish("update.run", content, key_);
  // The extra byte makes verification fail, which keeps a successful install from ending the test
  // process. It also explains the expected size of content.size() + 1.
  corvane::testing::write_bytes(work_ / "update.run",
                                content + "!");  // fails verification after the download
  std::optional<std::uint64_t> total;
  std::uint64_t received = 0;
  int started = 0;
  int finished = 0;
  // The start callback receives the announced length, the next the size of each chunk, and the
  // last has no argument. Chunk sizes are only summed, because how the data is split is not fixed.
  Progress progress{[&](std::optional<std::uint64_t> length) {
                      ++started;
                      total = length;
                    },
                    [&](std::size_t chunk) {
                      EXPECT_EQ(finished, 0);
                      received += chunk;
                    },
                    [&] { ++finished; }};
  auto updater = make_updater();
  EXPECT_FALSE(updater->download_and_install(check_handle(*updater), progress));
  EXPECT_EQ(started, 1);
  EXPECT_EQ(total, content.size() + 1);
  EXPECT_EQ(received, content.size() + 1);
  // Finishing refers to the download alone, so it is reported once even though verification then
  // fails.
  EXPECT_EQ(finished, 1);
}

TEST_F(UpdaterTest, InstallStartsTheVerifiedInstallerAndExitsWithStatusZero) {
  publish("update.run", kInstallerScript, key_);
  const fs::path log = work_ / "installer.log";
  const fs::path cleaned = work_ / "before-exit";
  // Set before the child is started, because the installer gets the log path through the
  // environment it inherits.
  setenv("CORVANE_TEST_INSTALLER_LOG", log.c_str(), 1);
  // The callback leaves a file as its trace, since a variable changed in the child would not
  // change in the parent.
  auto updater = make_updater([cleaned] { corvane::testing::write_bytes(cleaned, "done"); });
  const auto handle = check_handle(*updater);

  // The launcher process ends; a forked child stands in for it.
  // On success the call does not return: the process ends with status 0.
  EXPECT_EXIT((void)updater->download_and_install(handle, {}), ::testing::ExitedWithCode(0), "");

  // The installer is a separate process and may still be running when the launcher has exited, so
  // the log is awaited for up to 100 times 100 ms, about ten seconds.
  for (int i = 0; i < 100 && !fs::exists(log); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(log)) << "the installer did not run";
  EXPECT_TRUE(fs::exists(cleaned));

  const std::string lines = read_text(log);
  // The first line is the path the script was started as; the rest holds one argument per line.
  // The startup argument with its space fills a single line, which shows it was not split.
  const std::string program = lines.substr(0, lines.find('\n'));
  EXPECT_EQ(lines.substr(program.size()), "\n/P\n/R\n/UPDATE\n/ARGS\ncorvane://auth?token=a b\n");
  const fs::path installer(program);
  EXPECT_EQ(installer.filename(), "Corvane-0.5.0-installer.run");
  EXPECT_EQ(installer.parent_path().parent_path(), temp_root_);
  EXPECT_TRUE(installer.parent_path().filename().string().starts_with("Corvane-0.5.0-updater-"));
  // The installer must outlive the launcher that placed it, so unlike a refused update its folder
  // is still there.
  EXPECT_EQ(read_text(installer), kInstallerScript);
  unsetenv("CORVANE_TEST_INSTALLER_LOG");
}

}  // namespace
}  // namespace corvane::update
