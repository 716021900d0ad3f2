// The launcher's own commands on Windows, end to end: a download through
// WinHTTP from a loopback server, verified and started; an uninstall that ends
// the app's running program, removes its folder and starts the uninstaller it
// found in the registry (filled with the system's own `reg add`).
#include <httplib.h>
// httplib.h brings winsock2.h, which must precede windows.h.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "commands/app_folder_claims.h"
#include "commands/disk_space_check.h"
#include "commands/download.h"
#include "commands/partial_download.h"
#include "commands/resume.h"
#include "commands/speed_limit.h"
#include "commands/uninstall.h"
#include "crypto/sha256.h"
#include "platform/disk_space.h"
#include "platform/folders.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"
#include "test_support.h"

using namespace corvane;
using namespace corvane::commands;

namespace {

class RecordingSink final : public EventSink {
 public:
  void emit(std::string_view event, const Json& payload) override {
    std::lock_guard guard(lock_);
    events_.push_back(std::string(event) + " " + payload.dump());
  }
  std::vector<std::string> events() {
    std::lock_guard guard(lock_);
    return events_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> events_;
};

std::string sha256_hex(const std::string& data) {
  crypto::Sha256 hash;
  hash.update(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  return crypto::to_hex(hash.finish());
}

// An app folder of this test run under the real application data folder,
// removed again at the end.
class AppFolder {
 public:
  explicit AppFolder(const std::string& slug) : slug_(slug) {
    path_ = platform::app_data_folder().value() / "apps" / slug;
    std::filesystem::remove_all(path_);
  }
  ~AppFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  const std::string& slug() const { return slug_; }

 private:
  std::string slug_;
  std::filesystem::path path_;
};

}  // namespace

TEST(Commands, DownloadAndRunThroughWinHttpVerifiesAndStarts) {
  const std::string program = test::read_file(test::program_folder() / "recorder.exe");
  httplib::Server server;
  server.Get("/app.exe", [&](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Authorization") != "Bearer tok") {
      res.status = 403;
      return;
    }
    res.set_content(program, "application/octet-stream");
  });
  server.Get("/next.exe", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(program + std::string(16, '\0'), "application/octet-stream");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/app.exe";
  // The server stands in for the service, the only origin the token goes to.
  DownloadOptions service;
  service.token_origin = "http://127.0.0.1:" + std::to_string(port);

  AppFolder folder("wintest-" + std::to_string(GetCurrentProcessId()));
  test::TempFolder records;
  const auto record = records.path() / "started.txt";
  SetEnvironmentVariableW(L"CORVANE_RECORD", record.c_str());
  RecordingSink sink;
  const auto path =
      download_and_run(sink, {folder.slug(), url, "tok", sha256_hex(program), "Notes.exe"}, service);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, platform::win::narrow((folder.path() / "Notes.exe").wstring()));
  ASSERT_TRUE(test::wait_until([&] { return !test::read_file(record).empty(); }));
  const auto events = sink.events();
  ASSERT_FALSE(events.empty());
  const Json last{
      {"slug", folder.slug()}, {"pct", 100}, {"downloaded", program.size()}, {"total", program.size()}};
  EXPECT_EQ(events.back(), "download-progress " + last.dump());

  // A wrong digest deletes the file; a refused request creates none.
  const auto mismatch =
      download_and_run(sink, {folder.slug(), url, "tok", std::string(64, '0'), "Bad.exe"}, service);
  EXPECT_EQ(mismatch.error(), "Checksum mismatch \u2014 download corrupted");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Bad.exe"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "only Notes.exe: nothing of the refused download stays";
  const auto refused =
      download_and_run(sink, {folder.slug(), url, "wrong", sha256_hex(program), "Other.exe"}, service);
  EXPECT_EQ(refused.error(), "Download failed (HTTP 403 Forbidden)");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Other.exe"));
  SetEnvironmentVariableW(L"CORVANE_RECORD", nullptr);

  // run_file on a file that is gone fails with the system's text.
  EXPECT_EQ(run_file((folder.path() / "Gone.exe").string()).error(), platform::os_error_text(2));

  // A new release of a program that is running takes its place: the running
  // file is put aside and goes once its program has ended. (The same release
  // would be taken as it stands, without a download.)
  SetEnvironmentVariableW(L"CORVANE_STAY", L"60");
  ASSERT_TRUE(platform::start_detached(folder.path() / "Notes.exe"));
  SetEnvironmentVariableW(L"CORVANE_STAY", nullptr);
  ASSERT_TRUE(test::wait_until([] { return test::process_running(L"Notes.exe"); }));
  const std::string next = program + std::string(16, '\0');  // bytes after the image: still a program
  const std::string next_url = "http://127.0.0.1:" + std::to_string(port) + "/next.exe";
  const auto again =
      download_and_run(sink, {folder.slug(), next_url, "tok", sha256_hex(next), "Notes.exe"}, service);
  EXPECT_TRUE(again) << again.error();
  EXPECT_EQ(test::read_file(folder.path() / "Notes.exe"), next);
  platform::end_app_processes(folder.path());
  server.stop();
  thread.join();
}

// A download cut short through WinHTTP keeps what arrived; the next call asks
// for the rest with a Range request and finishes the same file.
TEST(Commands, ACutDownloadResumesThroughWinHttpWithARangeRequest) {
  std::string body(300000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 251);
  std::mutex mutex;
  std::vector<std::string> ranges;
  std::size_t cut_at = 120000;
  httplib::Server server;
  server.Get("/big.bin", [&](const httplib::Request& req, httplib::Response& res) {
    std::size_t cut = 0;
    {
      std::lock_guard guard(mutex);
      ranges.push_back(req.get_header_value("Range"));
      cut = std::exchange(cut_at, 0);
    }
    // Ranges are answered by the library (206 with Content-Range).
    res.set_content_provider(body.size(), "application/octet-stream",
                             [&, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (cut != 0 && offset >= cut) return false;
                               const size_t piece = cut != 0 ? std::min(length, cut - offset) : length;
                               return sink.write(body.data() + offset, piece);
                             });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big.bin";

  AppFolder folder("winresume-" + std::to_string(GetCurrentProcessId()));
  RecordingSink sink;
  const DownloadArgs args{folder.slug(), url, "tok", sha256_hex(body), "Big.bin"};
  const auto cut = download_and_run(sink, args);
  ASSERT_FALSE(cut);
  const auto kept = find_partial_state(folder.path());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->downloaded, 120000u);
  EXPECT_EQ(kept->total, body.size());
  const auto free = platform::free_disk_space(folder.path());
  ASSERT_TRUE(free) << free.error();
  EXPECT_GT(*free, 0u);

  // The file is no program: the start fails once it is in place, verified.
  const auto resumed = download_and_run(sink, args);
  EXPECT_FALSE(resumed);
  EXPECT_EQ(test::read_file(folder.path() / "Big.bin"), body);
  EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=120000-"}));
  EXPECT_FALSE(find_partial_state(folder.path()));
  server.stop();
  thread.join();
}

// Through WinHTTP: the disk check asks with a HEAD (the token only for the
// service), and a whole file kept under its partial name (the record naming
// its size, or naming none and the range at its end answered 416) is taken
// without being fetched again.
TEST(Commands, TheDiskCheckAsksWithAHeadAndWhatIsKeptWholeIsNotFetchedAgain) {
  std::string body(300000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 251);
  std::mutex mutex;
  std::vector<std::string> asked;
  std::size_t cut_at = 120000;
  httplib::Server server;
  server.Get("/big.bin", [&](const httplib::Request& req, httplib::Response& res) {
    std::size_t cut = 0;
    const std::string range = req.get_header_value("Range");
    {
      std::lock_guard guard(mutex);
      asked.push_back(req.method + " " + range + " " + req.get_header_value("Authorization"));
      if (req.method != "HEAD") cut = std::exchange(cut_at, 0);
    }
    if (range == "bytes=" + std::to_string(body.size()) + "-") {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(body.size()));
      res.set_content("out of range", "text/plain");
      return;
    }
    res.set_content_provider(body.size(), "application/octet-stream",
                             [&, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (cut != 0 && offset >= cut) return false;
                               const size_t piece = cut != 0 ? std::min(length, cut - offset) : length;
                               return sink.write(body.data() + offset, piece);
                             });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);
  const auto requests = [&] {
    std::lock_guard guard(mutex);
    return std::exchange(asked, {});
  };

  AppFolder folder("winkept-" + std::to_string(GetCurrentProcessId()));
  RecordingSink sink;
  const DownloadArgs args{folder.slug(), origin + "/big.bin", "tok", sha256_hex(body), "Big.bin"};
  const auto check = check_disk_space(args, origin);
  ASSERT_TRUE(check) << check.error();
  EXPECT_EQ(check->size, body.size());
  EXPECT_EQ(check->needed, body.size());
  EXPECT_TRUE(check->free.has_value());
  EXPECT_TRUE(check->enough);
  EXPECT_EQ(requests(), (std::vector<std::string>{"HEAD  Bearer tok"}));

  // Cut, then the rest written by hand, as a launcher ended after the last
  // byte leaves it: the record still says 120000 bytes, the file is whole.
  ASSERT_FALSE(download_and_run(sink, args));
  const auto names = resume::partial_names("Big.bin", sha256_hex(body));
  {
    std::ofstream rest(folder.path() / names.data, std::ios::binary | std::ios::app);
    rest << body.substr(120000);
  }
  EXPECT_EQ(check_disk_space(args, origin)->needed, 0u);
  requests();
  // The file is no program: its start fails once it is in place, verified.
  EXPECT_FALSE(download_and_run(sink, args));
  EXPECT_EQ(test::read_file(folder.path() / "Big.bin"), body);
  EXPECT_TRUE(requests().empty()) << "nothing fetched";

  std::filesystem::remove(folder.path() / "Big.bin");
  test::write_file(folder.path() / names.data, body);
  test::write_file(folder.path() / names.record,
                   resume::record_text({args.url, "", resume::digest_key(args.sha256), "Big.bin", 0, 0}));
  EXPECT_FALSE(download_and_run(sink, args));
  EXPECT_EQ(test::read_file(folder.path() / "Big.bin"), body);
  EXPECT_EQ(requests(), (std::vector<std::string>{"GET bytes=300000- "}));
  EXPECT_FALSE(find_partial_state(folder.path()));
  server.stop();
  thread.join();
}

// The speed limit paces a WinHTTP download as it does a libcurl one: over a
// few seconds the download keeps within a tenth of the limit.
TEST(Commands, ALimitedDownloadThroughWinHttpKeepsToTheLimit) {
  constexpr std::size_t kLimit = 128 * 1024;
  const std::string body(3 * kLimit, 'x');
  httplib::Server server;
  server.Get("/paced.bin", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/octet-stream");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  AppFolder folder("winpaced-" + std::to_string(GetCurrentProcessId()));
  RecordingSink sink;
  SpeedLimit limit;
  limit.set(kLimit);
  DownloadOptions options;
  options.limit = &limit;
  const auto started = std::chrono::steady_clock::now();
  // The file is no program: the start fails once it is in place, verified.
  (void)download_and_run(sink,
                         {folder.slug(), "http://127.0.0.1:" + std::to_string(port) + "/paced.bin", "t",
                          sha256_hex(body), "Paced.bin"},
                         options);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(test::read_file(folder.path() / "Paced.bin"), body);
  EXPECT_NEAR(static_cast<double>(body.size()) / seconds, static_cast<double>(kLimit), 0.1 * kLimit)
      << seconds << " s";
  server.stop();
  thread.join();
}

// Names Windows would turn into a device or change are refused before any
// request; two spellings of one file are one file.
TEST(Commands, WindowsNamesAreRefusedOrComparedAsTheFileSystemDoes) {
  RecordingSink sink;
  for (const char* name : {"con", "NUL.exe", "com1.txt", "lpt9", "notes.", "notes ", "com0", "lpt\u00b9.exe",
                           "COM\u00b3", "conin$", "CONOUT$.txt"}) {
    auto refused = download_and_run(sink, {"notes", "http://127.0.0.1:1/x", "t", std::string(64, '0'), name});
    ASSERT_FALSE(refused) << name;
    EXPECT_NE(refused.error().find("Invalid fileName"), std::string::npos) << name << ": " << refused.error();
    EXPECT_FALSE(uninstall_app(name, std::nullopt)) << name;
  }
  auto held = AppFolderClaim::for_download("Notes", "App.exe");
  ASSERT_TRUE(held);
  EXPECT_FALSE(AppFolderClaim::for_download("notes", "app.EXE"));
  EXPECT_FALSE(AppFolderClaim::for_uninstall("NOTES"));
  // Long s and dotless i differ from "s" and "i" in lower case but not in
  // upper case: one claim, whichever casing the file system follows.
  auto long_s = AppFolderClaim::for_download("notes", "\u017Fetup.exe");
  ASSERT_TRUE(long_s);
  EXPECT_FALSE(AppFolderClaim::for_download("notes", "setup.exe"));
  auto dotless_i = AppFolderClaim::for_download("notes", "f\u0131le.exe");
  ASSERT_TRUE(dotless_i);
  EXPECT_FALSE(AppFolderClaim::for_download("notes", "FILE.exe"));
}

TEST(Commands, UninstallEndsTheAppRemovesItsFolderAndStartsTheFoundUninstaller) {
  AppFolder folder("wintest-u-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder.path());
  std::filesystem::copy_file(test::program_folder() / "recorder.exe", folder.path() / "WinTestNotes.EXE");
  SetEnvironmentVariableW(L"CORVANE_STAY", L"60");
  ASSERT_TRUE(platform::start_detached(folder.path() / "WinTestNotes.EXE"));
  SetEnvironmentVariableW(L"CORVANE_STAY", nullptr);
  ASSERT_TRUE(test::wait_until([] { return test::process_running(L"WinTestNotes.EXE"); }));

  // The current user's entry matches first but has no uninstall string, so the
  // search goes on into the machine-wide entries.
  test::TempFolder uninstaller;
  const auto tool = uninstaller.path() / "unins000.exe";
  std::filesystem::copy_file(test::program_folder() / "recorder.exe", tool);
  const std::wstring hkcu = L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CorvaneWinTestA";
  const std::wstring hklm = L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CorvaneWinTestB";
  auto reg = [](const std::vector<std::wstring>& args) { return test::run_and_wait(L"reg.exe", args); };
  ASSERT_EQ(reg({L"add", hkcu, L"/v", L"DisplayName", L"/t", L"REG_SZ", L"/d", L"CorvaneWinTest Notes 2.4.1",
                 L"/f"}),
            0);
  ASSERT_EQ(reg({L"add", hklm, L"/v", L"DisplayName", L"/t", L"REG_SZ", L"/d", L"CorvaneWinTest Notes 2.4.1",
                 L"/f"}),
            0);
  ASSERT_EQ(reg({L"add", hklm, L"/v", L"UninstallString", L"/t", L"REG_SZ", L"/d",
                 L"\"" + tool.wstring() + L"\" /uninstall", L"/f"}),
            0);

  // The name, or the name with a version suffix; a longer name than the
  // display name, or one the display name merely begins with, finds nothing.
  EXPECT_FALSE(find_uninstall_command("CorvaneWinTest Notes 2.4.1 Pro"));
  EXPECT_FALSE(find_uninstall_command("corvanewintest notes 2"));
  EXPECT_FALSE(find_uninstall_command("corvanewintest note"));
  EXPECT_EQ(find_uninstall_command("corvanewintest notes"),
            "\"" + platform::win::narrow(tool.wstring()) + "\" /uninstall");

  const auto record = uninstaller.path() / "uninstalled.txt";
  SetEnvironmentVariableW(L"CORVANE_RECORD", record.c_str());
  const auto started = uninstall_app(folder.slug(), "corvanewintest notes");
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(*started, Uninstalled::UninstallerStarted);
  EXPECT_FALSE(test::process_running(L"WinTestNotes.EXE"));
  EXPECT_FALSE(std::filesystem::exists(folder.path()));
  EXPECT_TRUE(
      test::wait_until([&] { return test::read_file(record).find("/uninstall") != std::string::npos; }));
  SetEnvironmentVariableW(L"CORVANE_RECORD", nullptr);
  reg({L"delete", hkcu, L"/f"});
  reg({L"delete", hklm, L"/f"});

  // Nothing left to find: no folder, no entry.
  EXPECT_EQ(uninstall_app(folder.slug(), "CorvaneWinTest Notes"),
            Result<Uninstalled>(Uninstalled::FolderOnly));
}
