// Error texts, per-user folders and process control against the real system
// calls (Wine's implementation of them when run on Linux).
#include <windows.h>
// windows.h must come first.
#include <gtest/gtest.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/folders.h"
#include "platform/installer_start.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/windows/handles.h"
#include "platform/windows/shell_open.h"
#include "platform/windows/wide.h"
#include "test_support.h"
#include "update/installer_command.h"

using namespace corvane;
using corvane::test::TempFolder;

namespace {

// Asks the system for the expected text instead of fixing it in the test, because it depends on
// the system's language. IGNORE_INSERTS is needed for messages with a placeholder such as %1, as
// no arguments are passed. The system ends its messages with a line break, which is trimmed; a
// failed lookup gives an empty string.
std::string system_message(DWORD code) {
  wchar_t buffer[512];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      code, 0, buffer, 512, nullptr);
  std::string text = platform::win::narrow(std::wstring_view(buffer, length));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t buffer[4096];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
    // The returned length is 0 for a variable that is unset or empty, and at least 4096 if the
    // value does not fit. old_ then stays empty, and the destructor removes the variable.
    if (length > 0 && length < 4096) old_ = std::wstring(buffer, length);
    // A null value removes the variable, which is how a test simulates a missing one.
    SetEnvironmentVariableW(name, value);
  }
  ~ScopedEnv() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

 private:
  // Not copied, so the name must outlive the object; the tests pass literals.
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

}  // namespace

TEST(OsError, IsTheSystemMessageFollowedByTheCode) {
  EXPECT_EQ(platform::os_error_text(2), system_message(2) + " (os error 2)");
  EXPECT_EQ(platform::os_error_text(193), system_message(193) + " (os error 193)");
  // Guards the comparisons above: two failed lookups would otherwise agree on an empty text.
  EXPECT_FALSE(system_message(2).empty());
  EXPECT_EQ(platform::os_error_text(2).find('\n'), std::string::npos);
}

TEST(Folders, AppDataIsRoamingAppDataWithTheIdentifier) {
  PWSTR roaming = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming), S_OK);
  const std::filesystem::path expected = std::filesystem::path(roaming) / L"com.corvane.app";
  // The system allocated this string and the caller must free it. The path in expected is already
  // a copy.
  CoTaskMemFree(roaming);
  EXPECT_EQ(platform::app_data_folder().value(), expected);
}

TEST(Folders, SharedAuthBaseIsAppDataAsGiven) {
  {
    ScopedEnv appdata(L"APPDATA", L"C:\\Profiles\\me\\Roaming\\");
    // Paths with and without a trailing separator compare unequal, so this also checks that the
    // final backslash is kept.
    EXPECT_EQ(platform::shared_auth_base().value(), std::filesystem::path(L"C:\\Profiles\\me\\Roaming\\"));
  }
  {
    ScopedEnv appdata(L"APPDATA", nullptr);
    EXPECT_EQ(platform::shared_auth_base().error(), "APPDATA not set");
  }
  {
    // 0xD800 is half of a surrogate pair and invalid on its own in UTF-16. Such a value is
    // reported like a missing variable.
    const wchar_t broken[] = {L'C', L':', 0xD800, 0};
    ScopedEnv appdata(L"APPDATA", broken);
    EXPECT_EQ(platform::shared_auth_base().error(), "APPDATA not set");
  }
}

TEST(Process, StartFailuresCarryTheSystemText) {
  TempFolder folder;
  const auto missing = platform::start_detached(folder.path() / "gone.exe");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), platform::os_error_text(2));

  // A Windows Installer package is no executable image: no file association
  // is consulted, so it fails with the bad-format error.
  const auto package = folder.path() / "setup.msi";
  // The file exists, so a failure cannot be the "not found" error of the case above.
  test::write_file(package, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(4096, '\0'));
  const auto msi = platform::start_detached(package);
  ASSERT_FALSE(msi);
  EXPECT_EQ(msi.error(), platform::os_error_text(193));
}

TEST(Process, StartsAFileWithoutArgumentsAndDoesNotWait) {
  TempFolder folder;
  // The space in the name shows whether the path is quoted when the program is started.
  const auto app = folder.path() / "Notes App.exe";
  std::filesystem::copy_file(test::program_folder() / "recorder.exe", app);
  const auto record = folder.path() / "record.txt";
  SetEnvironmentVariableW(L"CORVANE_RECORD", record.c_str());
  SetEnvironmentVariableW(L"CORVANE_STAY", L"30");
  const auto started = platform::start_detached(app);
  // The child got its copy of the environment when it started, so clearing the variables now
  // affects only later launches.
  SetEnvironmentVariableW(L"CORVANE_RECORD", nullptr);
  SetEnvironmentVariableW(L"CORVANE_STAY", nullptr);
  ASSERT_TRUE(started) << started.error();
  // start_detached does not wait for the program, so the record has to be polled for.
  ASSERT_TRUE(test::wait_until([&] { return !test::read_file(record).empty(); }));
  // The program sees only its own (quoted) path: no arguments.
  EXPECT_EQ(test::read_file(record), "\"" + platform::win::narrow(app.wstring()) + "\"\n");
  EXPECT_TRUE(test::process_running(L"Notes App.exe"));
  // Ends the copy by its folder, because start_detached gives the test nothing to wait on or stop.
  platform::end_app_processes(folder.path());
  EXPECT_TRUE(test::wait_until([] { return !test::process_running(L"Notes App.exe"); }));
}

TEST(Process, EndsTheAppsProgramsSoItsFolderCanBeRemoved) {
  TempFolder folder;
  const auto app_folder = folder.path() / "apps" / "notes";
  std::filesystem::create_directories(app_folder);
  // The upper-case extension checks that programs are recognised whatever the case of their
  // ending.
  std::filesystem::copy_file(test::program_folder() / "recorder.exe", app_folder / "NotesRunner.EXE");
  // A file that is no program must not disturb the search for processes to end.
  test::write_file(app_folder / "readme.txt", "text");
  SetEnvironmentVariableW(L"CORVANE_STAY", L"60");
  const auto started = platform::start_detached(app_folder / "NotesRunner.EXE");
  SetEnvironmentVariableW(L"CORVANE_STAY", nullptr);
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(test::wait_until([] { return test::process_running(L"NotesRunner.EXE"); }));

  platform::end_app_processes(app_folder);
  // Checked at once without wait_until: end_app_processes must not return before the process is
  // gone, as the caller deletes the folder next.
  EXPECT_FALSE(test::process_running(L"NotesRunner.EXE"));
  std::error_code ec;
  std::filesystem::remove_all(app_folder, ec);
  // Windows refuses to delete the file of a running program, so a removal without error also
  // proves that the program has ended.
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_FALSE(std::filesystem::exists(app_folder));

  // A folder that is missing or holds no programs is no error.
  platform::end_app_processes(app_folder);
}

// Both copies are called Setup.exe, and process_running looks by name, so it cannot tell them
// apart. The two checks work together: removing the app folder succeeds only if its own copy has
// ended, and a Setup.exe that still runs must then be the one in Downloads.
TEST(Process, EndsOnlyProgramsInsideTheAppFolder) {
  TempFolder folder;
  const auto app_folder = folder.path() / "apps" / "notes";
  const auto elsewhere = folder.path() / "Downloads";
  std::filesystem::create_directories(app_folder);
  std::filesystem::create_directories(elsewhere);
  std::filesystem::copy_file(test::program_folder() / "recorder.exe", app_folder / "Setup.exe");
  std::filesystem::copy_file(test::program_folder() / "recorder.exe", elsewhere / "Setup.exe");
  SetEnvironmentVariableW(L"CORVANE_STAY", L"60");
  ASSERT_TRUE(platform::start_detached(app_folder / "Setup.exe"));
  ASSERT_TRUE(platform::start_detached(elsewhere / "Setup.exe"));
  SetEnvironmentVariableW(L"CORVANE_STAY", nullptr);
  ASSERT_TRUE(test::wait_until([] { return test::process_running(L"Setup.exe"); }));

  platform::end_app_processes(app_folder);
  std::error_code ec;
  std::filesystem::remove_all(app_folder, ec);
  EXPECT_FALSE(ec) << "the app's own Setup.exe must have ended: " << ec.message();
  EXPECT_TRUE(test::process_running(L"Setup.exe")) << "the Setup.exe outside the app folder must survive";
  // Also the clean-up: the surviving copy would otherwise keep its file in the temporary folder in
  // use.
  platform::end_app_processes(elsewhere);
  EXPECT_FALSE(test::process_running(L"Setup.exe"));
}

TEST(Process, ShellCommandRunsRegisteredCommandsAsStored) {
  TempFolder folder;
  const auto spaced = folder.path() / "Un install";
  std::filesystem::create_directories(spaced);
  const auto tool = spaced / "unins000.exe";
  std::filesystem::copy_file(test::program_folder() / "recorder.exe", tool);
  const auto record = folder.path() / "record.txt";
  // Stays set until both commands have written their line, since each inherits it at its start.
  SetEnvironmentVariableW(L"CORVANE_RECORD", record.c_str());
  // Both the usual quoted form with a switch and an unquoted path with a space.
  const std::string quoted = "\"" + platform::win::narrow(tool.wstring()) + "\" /SILENT";
  const std::string unquoted = platform::win::narrow(tool.wstring());
  ASSERT_TRUE(platform::start_shell_command(quoted));
  // The second command starts after the first line is complete, so the two do not write at the
  // same time.
  ASSERT_TRUE(test::wait_until([&] { return test::read_file(record).find('\n') != std::string::npos; }));
  ASSERT_TRUE(platform::start_shell_command(unquoted));
  ASSERT_TRUE(test::wait_until([&] {
    const auto text = test::read_file(record);
    // Two line ends mean that both programs have written; the second adds to the record and does
    // not replace it.
    return std::count(text.begin(), text.end(), '\n') == 2;
  }));
  SetEnvironmentVariableW(L"CORVANE_RECORD", nullptr);
  const auto lines = test::read_file(record);
  EXPECT_NE(lines.find(quoted + "\n"), std::string::npos) << lines;
  // The first and last positions differ only if the name occurs more than once, which shows that
  // the unquoted command ran too. Its exact command line is not compared.
  EXPECT_NE(lines.find("unins000.exe"), lines.rfind("unins000.exe")) << lines;
}

TEST(ShellOpen, UpdateInstallerReceivesExactlyTheParameters) {
  TempFolder folder;
  const auto installer = folder.path() / "Corvane-0.5.0-installer.exe";
  std::filesystem::copy_file(test::program_folder() / "recorder.exe", installer);
  const auto record = folder.path() / "record.txt";
  SetEnvironmentVariableW(L"CORVANE_RECORD", record.c_str());
  // The parameters travel as one string. The program must see its quoted path, one space and then
  // this text unchanged.
  const auto started = platform::win::shell_open(installer, "/P /R /UPDATE /ARGS");
  SetEnvironmentVariableW(L"CORVANE_RECORD", nullptr);
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(test::wait_until([&] { return !test::read_file(record).empty(); }));
  EXPECT_EQ(test::read_file(record),
            "\"" + platform::win::narrow(installer.wstring()) + "\" /P /R /UPDATE /ARGS\n");

  // A missing file has to come back as a failed result.
  EXPECT_FALSE(platform::win::shell_open(folder.path() / "missing.exe", ""));
}

TEST(ShellOpen, UpdaterCommandLineWithStartupArgumentsReachesTheInstaller) {
  TempFolder folder;
  const auto installer = folder.path() / "Corvane-0.5.0-installer.exe";
  std::filesystem::copy_file(test::program_folder() / "recorder.exe", installer);
  const auto record = folder.path() / "record.txt";
  // The first argument contains a quote and a /S that could pass for a switch of the installer.
  // The expected line leaves it out and carries just the URL, quoted, after /ARGS.
  const std::vector<std::string> startup{"q\" /S x", "corvane://auth?token=a"};
  const auto parameters = update::nsis_parameters(update::InstallMode::Passive, startup, {}, true);
  SetEnvironmentVariableW(L"CORVANE_RECORD", record.c_str());
  // The parameters are already joined to one string here, so the recorded line checks building,
  // joining and starting together.
  const auto started = platform::start_installer({installer, {}, update::join_parameters(parameters)});
  SetEnvironmentVariableW(L"CORVANE_RECORD", nullptr);
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(test::wait_until([&] { return !test::read_file(record).empty(); }));
  EXPECT_EQ(test::read_file(record), "\"" + platform::win::narrow(installer.wstring()) +
                                         "\" /P /R /UPDATE /ARGS \"corvane://auth?token=a\"\n");
}

TEST(ShellOpen, MsiexecLivesInSystemRoot) {
  ScopedEnv root(L"SYSTEMROOT", L"D:\\Win");
  EXPECT_EQ(platform::win::msiexec_path(), std::filesystem::path(L"D:\\Win\\System32\\msiexec.exe"));
  // Without the variable the result is the bare file name. The two objects are destroyed in
  // reverse order: this one puts D:\Win back, then root restores the value from before the test.
  ScopedEnv none(L"SYSTEMROOT", nullptr);
  EXPECT_EQ(platform::win::msiexec_path(), std::filesystem::path(L"msiexec.exe"));
}
