// download_and_run and run_file against real servers on loopback, with real
// files and real started programs.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "commands/download_fixture.h"
#include "commands/partial_download.h"
#include "commands/resume.h"
#include "support/file_size_limit.h"

namespace corvane::commands {
namespace {

using namespace corvane::testing;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Each test gets a fresh home, server and sink. Handlers go onto server.http before
// server.start(), and each test picks its own route, so a request can be traced to the test that
// made it.
class Download : public ::testing::Test {
 protected:
  // The digest is taken from the body given here, so it matches when the server sends the same
  // bytes. Tests that want a mismatch overwrite sha256 afterwards.
  DownloadArgs args(const std::string& path, const std::string& body, const std::string& file = "notes.sh") {
    return {"notes", server.url(path), "tok-1", sha256_hex(body), file};
  }
  // Where a finished download must end up. The folder is the slug that args() uses, so the two
  // have to change together.
  fs::path target(const std::string& file = "notes.sh") const { return home.apps() / "notes" / file; }

  TempHome home;
  LoopbackServer server;
  RecordingSink sink;
};

TEST_F(Download, ReportsEachChunkVerifiesAndStartsTheFile) {
  const std::string body = marker_program(1000);
  // The pieces add up to the 1000 bytes of the body and are uneven on purpose: no boundary but the
  // last falls on a whole percentage.
  serve_in_pieces(server.http, "/r/1", body, {333, 333, 334}, sink);
  std::string authorization;
  // Runs ahead of the route and just notes the header. Returning Unhandled lets the request go on
  // to the handler that serves the pieces.
  server.http.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response&) {
    authorization = req.get_header_value("Authorization");
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.start();

  DownloadOptions options;
  // The origin without a path. The token is sent because the download URL has this same scheme,
  // host and port.
  options.token_origin = server.url("");
  auto result = download_and_run(sink, args("/r/1", body), options);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, target().string());
  EXPECT_EQ(authorization, "Bearer tok-1");
  EXPECT_EQ(read_file(target()), body);
  // The started program leaves a file with its own name plus ".ran". It runs in a separate
  // process, so the test polls for up to 5 seconds instead of looking once.
  EXPECT_TRUE(appears_within_seconds(target().string() + ".ran", 5)) << "the downloaded program did not run";

  // Percentages are rounded down: 333 of 1000 is 33.3 and gives 33, 666 gives 66, and 100 appears
  // when all 1000 bytes are in.
  std::vector<Json> expected = {
      {{"slug", "notes"}, {"pct", 33}, {"downloaded", 333}, {"total", 1000}},
      {{"slug", "notes"}, {"pct", 66}, {"downloaded", 666}, {"total", 1000}},
      {{"slug", "notes"}, {"pct", 100}, {"downloaded", 1000}, {"total", 1000}},
  };
  std::vector<Json> got;
  for (const auto& [name, payload] : sink.events()) {
    EXPECT_EQ(name, "download-progress");
    got.push_back(payload);
  }
  EXPECT_EQ(got, expected);
  // front() on an empty vector is undefined, so the test has to stop here if no event came.
  ASSERT_FALSE(got.empty());
  // Pins the serialized text too: the keys come in the order slug, pct, downloaded, total, with no
  // spaces.
  EXPECT_EQ(got.front().dump(), R"({"slug":"notes","pct":33,"downloaded":333,"total":1000})");
}

TEST_F(Download, WithoutContentLengthReportsZeroTotalAndStillVerifies) {
  const std::string body = marker_program(3000);
  server.http.Get("/r/2", [&](const httplib::Request&, httplib::Response& res) {
    // The provider is called again for each piece after this handler has returned, so the count
    // lives on the heap and is shared by copies of the lambda.
    auto sent = std::make_shared<size_t>(0);
    res.set_chunked_content_provider("application/octet-stream", [=](size_t, httplib::DataSink& out) {
      // The pause keeps the 1000-byte pieces apart on the wire. Sent back to back they could
      // arrive as one, and the check for at least two events would fail.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      const size_t piece = std::min<size_t>(1000, body.size() - *sent);
      out.write(body.data() + *sent, piece);
      *sent += piece;
      // A chunked body has no announced end. Without done() the provider would be called again
      // after the last of the 3000 bytes.
      if (*sent == body.size()) out.done();
      return true;
    });
  });
  server.start();

  ASSERT_TRUE(download_and_run(sink, args("/r/2", body)));
  EXPECT_TRUE(appears_within_seconds(target().string() + ".ran", 5));
  auto events = sink.events();
  // Two and not three, since neighbouring pieces may still be read together.
  ASSERT_GE(events.size(), 2u);
  // With no length known, total and pct stay 0 in every event, while the byte count still grows up
  // to the full 3000.
  for (const auto& [name, payload] : events) {
    EXPECT_EQ(payload["total"], 0);
    EXPECT_EQ(payload["pct"], 0);
  }
  EXPECT_EQ(events.back().second["downloaded"], body.size());
}

// The expected digest is compared without regard to letter case but otherwise exactly: a trailing
// newline, a leading space, a missing digit or an empty value each count as a mismatch, and
// nothing is trimmed first.
TEST_F(Download, DigestComparison) {
  const std::string body = marker_program();
  server.http.Get("/r/3", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/octet-stream");
  });
  server.start();
  const std::string digest = sha256_hex(body);
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  const struct {
    std::string sha256;
    bool accepted;
  } cases[] = {
      {upper, true}, {digest + "\n", false}, {" " + digest, false}, {digest.substr(0, 63), false},
      {"", false},
  };
  for (const auto& c : cases) {
    // Each row starts with no installed file. One left by the accepted row would survive the next
    // failed download and break the check that the target is absent.
    fs::remove_all(home.apps());
    DownloadArgs a = args("/r/3", body);
    a.sha256 = c.sha256;
    auto result = download_and_run(sink, a);
    if (c.accepted) {
      EXPECT_TRUE(result) << c.sha256;
      // Also keeps the rows apart: the program has finished its mark before the next row removes
      // the folder.
      EXPECT_TRUE(appears_within_seconds(target().string() + ".ran", 5));
    } else {
      EXPECT_EQ(result, Result<std::string>(fail("Checksum mismatch \u2014 download corrupted"))) << c.sha256;
      EXPECT_FALSE(fs::exists(target())) << "a file that failed its check must be deleted";
    }
  }
}

TEST_F(Download, RedirectToAnotherHostDropsTheTokenAndOtherSchemesAreRefused) {
  const std::string body = marker_program();
  // A second loopback address counts as another host without leaving the machine.
  LoopbackServer other("127.0.0.2");
  // A missing header reads as an empty string, so this start value tells "no token was sent" apart
  // from "no request arrived".
  std::string seen_authorization = "(no request)";
  other.http.Get("/files/notes.sh", [&](const httplib::Request& req, httplib::Response& res) {
    seen_authorization = req.get_header_value("Authorization");
    res.set_content(body, "application/octet-stream");
  });
  other.start();
  server.http.Get("/r/4", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(other.url("/files/notes.sh"), 302);
  });
  server.http.Get("/r/local", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///bin/sh", 302);
  });
  server.start();

  ASSERT_TRUE(download_and_run(sink, args("/r/4", body)));
  EXPECT_TRUE(appears_within_seconds(target().string() + ".ran", 5));
  EXPECT_EQ(seen_authorization, "");
  EXPECT_EQ(read_file(target()), body);

  // Uses another file name, because notes.sh is already in place from the first download and would
  // hide whether this one wrote anything.
  auto refused = download_and_run(sink, args("/r/local", body, "other.sh"));
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error(), HasSubstr("\"file\" not supported"));
  EXPECT_FALSE(fs::exists(target("other.sh")));
}

// The session token goes only to the service's own origin; a release stored
// anywhere else is fetched without it, and a redirect from the service to
// another origin drops it.
TEST_F(Download, TheTokenGoesOnlyToTheServiceOrigin) {
  const std::string body = marker_program();
  LoopbackServer other_host("127.0.0.2");
  // Same host as the service but another port, which shows that the port is part of the origin.
  LoopbackServer other_port;
  std::vector<std::string> seen;
  // Builds a handler that logs who was asked and with what header. The name is captured by value
  // because the parameter is gone once record() returns; the log and the body outlive the servers'
  // use of them in the loop.
  const auto record = [&](const std::string& who) {
    return [&seen, &body, who](const httplib::Request& req, httplib::Response& res) {
      seen.push_back(who + ":" + req.get_header_value("Authorization"));
      res.set_content(body, "application/octet-stream");
    };
  };
  server.http.Get("/files/notes.sh", record("service"));
  // Logs before redirecting, so a followed redirect leaves two entries, first the service and then
  // the other host.
  server.http.Get("/away", [&](const httplib::Request& req, httplib::Response& res) {
    seen.push_back("service:" + req.get_header_value("Authorization"));
    res.set_redirect(other_host.url("/files/notes.sh"), 302);
  });
  other_host.http.Get("/files/notes.sh", record("other host"));
  other_port.http.Get("/files/notes.sh", record("other port"));
  server.start();
  other_host.start();
  other_port.start();

  DownloadOptions options;
  options.token_origin = server.url("");
  // Each row gives the URL, the origin the token belongs to, and the full list of requests
  // expected. An entry that ends at the colon means the request came without a token.
  const struct {
    std::string url;
    std::string service_origin;
    std::vector<std::string> seen;
  } cases[] = {
      {server.url("/files/notes.sh"), server.url(""), {"service:Bearer tok-1"}},
      {other_host.url("/files/notes.sh"), server.url(""), {"other host:"}},
      {other_port.url("/files/notes.sh"), server.url(""), {"other port:"}},
      {server.url("/away"), server.url(""), {"service:Bearer tok-1", "other host:"}},
      // A plain-http service on a host that is not loopback gets no token either.
      {server.url("/files/notes.sh"), "http://corvane.example", {"service:"}},
  };
  for (const auto& c : cases) {
    seen.clear();
    // A file already in place would be taken without a request.
    fs::remove(target());
    options.token_origin = c.service_origin;
    DownloadArgs a{"notes", c.url, "tok-1", sha256_hex(body), "notes.sh"};
    const auto result = download_and_run(sink, a, options);
    ASSERT_TRUE(result) << c.url << ": " << result.error();
    // Compares the whole list, so an extra or repeated request fails the row as well as a wrong
    // header.
    EXPECT_EQ(seen, c.seen) << c.url;
  }
}

// run_file starts only a regular file in the apps folder, wherever ".." and
// links lead; nothing else is started or made executable.
TEST(RunFile, StartsOnlyAFileInTheAppsFolder) {
  TempHome home;
  const fs::path apps = home.apps();
  const fs::path outside = home.root / "outside.sh";
  fs::create_directories(apps / "notes" / "sub");
  // Files written this way have no execute permission, which lets the checks below see whether
  // run_file changed it. The temporary stream closes at the end of the statement, so the content
  // is on disk.
  for (const fs::path& file : {apps / "notes" / "notes.sh", outside}) std::ofstream(file) << marker_program();
  fs::create_symlink(outside, apps / "notes" / "link.sh");
  // A link to a folder, so a path can leave the apps folder in its middle and not just at its last
  // component.
  fs::create_symlink(home.root, apps / "notes" / "up");
  fs::create_symlink(apps / "notes" / "notes.sh", apps / "notes" / "same.sh");

  // The message repeats the path as the caller gave it, with its ".." and links unresolved.
  const auto refused = [](const fs::path& path) {
    return Result<void>(
        fail("Cannot start " + path.string() + ": only files in the launcher's apps folder can be started"));
  };
  // Location is judged before the kind of file: the apps folder itself gets the location error,
  // while sub, which lies inside, gets "not a file". A missing file inside yields the system's
  // text. A relative path is refused even though notes/notes.sh exists under the apps folder.
  const struct {
    fs::path path;
    Result<void> expected;
  } cases[] = {
      {apps / "notes" / ".." / ".." / ".." / "outside.sh",
       refused(apps / "notes" / ".." / ".." / ".." / "outside.sh")},
      {apps / "notes" / "link.sh", refused(apps / "notes" / "link.sh")},
      {apps / "notes" / "up" / "outside.sh", refused(apps / "notes" / "up" / "outside.sh")},
      {outside, refused(outside)},
      {"/bin/true", refused("/bin/true")},
      {"notes/notes.sh", refused("notes/notes.sh")},
      {apps, refused(apps)},
      {apps / "notes" / "sub",
       fail("Cannot start " + (apps / "notes" / "sub").string() + ": it is not a file")},
      {apps / "notes" / "gone.sh", fail("No such file or directory (os error 2)")},
  };
  for (const auto& c : cases) EXPECT_EQ(run_file(c.path.string()), c.expected) << c.path;
  // Absence can't be polled for, so a program started by mistake gets time to leave its mark.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(outside.string() + ".ran")) << "nothing outside was started";
  // A refused file must also keep its permissions, so the refusal has to come before the execute
  // bit is set.
  EXPECT_EQ(fs::status(outside).permissions() & fs::perms::owner_exec, fs::perms::none);

  // A link inside the folder to a file inside it starts that file.
  ASSERT_TRUE(run_file((apps / "notes" / "same.sh").string()));
  // The mark is expected beside notes.sh, the link's target, and not beside same.sh.
  EXPECT_TRUE(appears_within_seconds(apps / "notes" / "notes.sh.ran", 5));
}

// Three downloads fail one step later each: at the response status, during the transfer, and at
// the start of the verified program. What remains on disk differs accordingly.
TEST_F(Download, FailuresLeaveWhatTheirStepLeaves) {
  server.http.Get("/r/403", [](const httplib::Request&, httplib::Response& res) {
    res.status = 403;
    res.set_content("denied", "text/plain");
  });
  server.http.Get("/r/cut", [](const httplib::Request&, httplib::Response& res) {
    // Announces 1000 bytes but delivers 400, so the client can tell that the body was cut short.
    res.set_content_provider(1000, "application/octet-stream",
                             [](size_t offset, size_t, httplib::DataSink& out) {
                               if (offset > 0) return false;  // the connection drops after 400 of 1000 bytes
                               out.write(std::string(400, '#').data(), 400);
                               return true;
                             });
  });
  server.http.Get("/r/text", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("this is not a program\n", "text/plain");
  });
  server.start();

  // The status ends this download before any digest is compared, so the empty body given to args()
  // has no effect. The app's folder has been created by then.
  EXPECT_EQ(download_and_run(sink, args("/r/403", "")),
            Result<std::string>(fail("Download failed (HTTP 403 Forbidden)")));
  EXPECT_TRUE(fs::is_directory(home.apps() / "notes"));
  EXPECT_FALSE(fs::exists(target()));

  auto cut = download_and_run(sink, args("/r/cut", ""));
  ASSERT_FALSE(cut);
  // 1000 announced minus 400 received.
  EXPECT_THAT(cut.error(), HasSubstr("600 bytes remaining"));
  EXPECT_FALSE(fs::exists(target()));
  // What arrived is kept for the next attempt to resume (download_resume_test.cpp).
  const auto kept = find_partial_state(home.apps() / "notes");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->downloaded, 400u);

  const std::string text = "this is not a program\n";
  // The digest matches, so the file is installed, but the text has neither a "#!" line nor a
  // program header and the system refuses to execute it with error 8.
  EXPECT_EQ(download_and_run(sink, args("/r/text", text, "readme")),
            Result<std::string>(fail("Exec format error (os error 8)")));
  EXPECT_EQ(read_file(target("readme")), text) << "a verified file that cannot start is kept";
}

// A working app survives every failed re-download of its file: the new bytes
// land beside it and replace it only once their digest matched.
TEST_F(Download, FailedRedownloadKeepsTheInstalledFileAndLeavesNothingBehind) {
  const std::string v1 = marker_program(500);
  const std::string v2 = marker_program(4000);
  server.http.Get("/v2", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(v2, "application/octet-stream");
  });
  server.http.Get("/v2/cut", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(v2.size(), "application/octet-stream",
                             [&](size_t offset, size_t, httplib::DataSink& out) {
                               if (offset > 0) return false;
                               out.write(v2.data(), 1000);
                               return true;
                             });
  });
  server.start();
  fs::create_directories(target().parent_path());
  std::ofstream(target()) << v1;

  // The rows share one folder and run in order. The dropped connection leaves a partial file, and
  // the wrong digest after it must leave the folder with nothing but v1, so that earlier partial
  // file has to go too.
  const struct {
    const char* what;
    const char* path;
    std::string sha256;
    bool disk_full;
    const char* error;
    bool leaves_nothing;
  } cases[] = {
      {"dropped connection", "/v2/cut", sha256_hex(v2), false, "bytes remaining", false},
      {"wrong digest", "/v2", std::string(64, 'a'), false, "Checksum mismatch", true},
      {"disk full", "/v2", sha256_hex(v2), true, "File too large", false},  // see FileSizeLimit
  };
  for (const auto& c : cases) {
    DownloadArgs a = args(c.path, v2);
    a.sha256 = c.sha256;
    std::optional<FileSizeLimit> limit;
    // 2048 bytes is less than the 4000 of v2, so writing fails partway through the transfer.
    if (c.disk_full) limit.emplace(2048);
    auto result = download_and_run(sink, a);
    // Lifted before the checks, so that nothing the test itself writes later runs into the limit.
    limit.reset();
    ASSERT_FALSE(result) << c.what;
    EXPECT_THAT(result.error(), HasSubstr(c.error)) << c.what;
    EXPECT_EQ(read_file(target()), v1) << c.what;
    // Only bytes that may still be good are kept, to be resumed; a file that
    // failed its digest is gone.
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(target().parent_path()))
      if (entry.path() != target()) others.push_back(entry.path().filename().string());
    // Works both ways: where leaves_nothing is false, a partial file must actually be there.
    EXPECT_EQ(others.empty(), c.leaves_nothing) << c.what;
    for (const auto& name : others) EXPECT_TRUE(resume::is_partial_name(name)) << c.what << ": " << name;
  }

  // Succeeds although the partial file from the disk-full row is still in the folder.
  ASSERT_TRUE(download_and_run(sink, args("/v2", v2)));
  EXPECT_EQ(read_file(target()), v2);
  EXPECT_TRUE(appears_within_seconds(target().string() + ".ran", 5));
}

// Slug and file name become path components, so both are checked before anything is requested or
// created. Backslashes and drive letters are refused here too, although this system would accept
// them in a name. The explicit length in the last row keeps the zero byte, which would otherwise
// end the string after "a".
TEST_F(Download, RefusesNamesThatAreNotOnePathComponentBeforeAnyRequest) {
  int requests = 0;
  server.http.Get("/r/x", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content("x", "text/plain");
  });
  server.start();
  const std::pair<std::string, std::string> cases[] = {
      {"", "a.sh"},
      {".", "a.sh"},
      {"..", "a.sh"},
      {"a/b", "a.sh"},
      {"notes", ""},
      {"notes", ".."},
      {"notes", "..\\x.exe"},
      {"notes", "C:\\x.exe"},
      {"notes", "a/b"},
      {"notes", "/etc/x"},
      {"notes", std::string("a\0b", 3)},
  };
  for (const auto& [slug, file] : cases) {
    // The URL and digest are valid, so the name is the sole reason to refuse.
    DownloadArgs a{slug, server.url("/r/x"), "t", sha256_hex("x"), file};
    auto result = download_and_run(sink, a);
    ASSERT_FALSE(result) << slug << " / " << file;
    EXPECT_THAT(result.error(), HasSubstr("single file or folder name"));
  }
  EXPECT_EQ(requests, 0);
  // The check also comes before any folder is made.
  EXPECT_FALSE(fs::exists(home.root / "data"));
}

TEST(RunFile, StartsAProgramAndReportsTheSystemsTextForAMissingOne) {
  TempHome home;
  const fs::path program = home.apps() / "notes" / "app.sh";
  fs::create_directories(program.parent_path());
  std::ofstream(program) << marker_program();
  ASSERT_TRUE(run_file(program.string()));
  EXPECT_TRUE(appears_within_seconds(program.string() + ".ran", 5));
  // The word struct is needed because stat is also the name of the function called next.
  struct stat info {};
  ASSERT_EQ(stat(program.c_str(), &info), 0);
  // The file was written without execute permission, so run_file must have added it.
  EXPECT_TRUE(info.st_mode & S_IXUSR);

  EXPECT_EQ(run_file((home.apps() / "notes" / "gone.sh").string()),
            Result<void>(fail("No such file or directory (os error 2)")));
  // An empty path gets the location error and not "No such file"; the gap before the colon is
  // where the path would stand.
  EXPECT_EQ(run_file(""),
            Result<void>(fail("Cannot start : only files in the launcher's apps folder can be started")));
}

}  // namespace
}  // namespace corvane::commands
