// One running instance between real processes: the probe program claims the
// instance, later launches hand their command line over by WM_COPYDATA.
#include <gtest/gtest.h>

#include <thread>

#include "platform/handover.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"
#include "test_support.h"

using namespace corvane;

namespace {

// Runs the probe program as separate processes that share an instance id and an output file. Both
// reach the probes through environment variables that child processes inherit, so SetUp sets them
// before any launch. Tests then judge the outcome by the exit status and by the lines in the file.
class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs at the same time apart. For process 4242 the mutex is
    // com.corvane.test-4242-sim, the window class ends in -sic and the window title in -siw.
    id_ = L"com.corvane.test-" + std::to_wstring(GetCurrentProcessId());
    out_ = folder_.path() / "probe.txt";
    SetEnvironmentVariableW(L"CORVANE_PROBE_ID", id_.c_str());
    SetEnvironmentVariableW(L"CORVANE_PROBE_OUT", out_.c_str());
  }
  void TearDown() override {
    if (first_) {
      // A wait of 0 ms just asks whether the process still runs. One that ended after --quit is
      // left alone, while one still waiting for messages is terminated.
      if (WaitForSingleObject(first_.get(), 0) == WAIT_TIMEOUT) TerminateProcess(first_.get(), 1);
    }
  }

  std::wstring probe() const { return (test::program_folder() / "instance_probe.exe").wstring(); }

  // Starts the first instance without waiting and returns once it has its window.
  void start_first() {
    // CreateProcessW may write to the command line, so it gets a modifiable buffer. The quotes
    // keep a path with spaces in one piece.
    std::wstring line = L"\"" + probe() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    CloseHandle(info.hThread);
    first_.reset(info.hProcess);
    // The file must hold exactly this one line, so it has to be empty or absent beforehand. The
    // window is looked up right afterwards without a further wait, so the probe must have created
    // it before writing "first".
    ASSERT_TRUE(test::wait_until([&] { return output() == "first\n"; })) << output();
    ASSERT_TRUE(receiver());
  }

  HWND receiver() const { return FindWindowW((id_ + L"-sic").c_str(), (id_ + L"-siw").c_str()); }
  std::string output() const { return test::read_file(out_); }

  test::TempFolder folder_;
  std::wstring id_;
  std::filesystem::path out_;
  platform::win::UniqueHandle first_;
};

}  // namespace

TEST_F(SingleInstance, LaterLaunchesHandOverAndEndWithStatusZero) {
  start_first();
  const std::string program = platform::win::narrow(probe());
  // The probes inherit this process's current folder, so it is the first field of each handover
  // line.
  const std::string cwd = platform::win::narrow(std::filesystem::current_path().wstring());

  EXPECT_EQ(test::run_and_wait(probe(), {L"corvane://auth?token=abc"}), 0);
  EXPECT_EQ(test::run_and_wait(probe(), {}), 0);
  // Another scheme, or a URL with a further argument, is not taken.
  EXPECT_EQ(test::run_and_wait(probe(), {L"https://example.com/"}), 0);
  EXPECT_EQ(test::run_and_wait(probe(), {L"corvane://auth?token=b", L"more"}), 0);
  // A bar inside an argument splits it on the receiving side.
  EXPECT_EQ(test::run_and_wait(probe(), {L"corvane://x|y"}), 0);
  EXPECT_EQ(test::run_and_wait(probe(), {L"--quit"}), 0);
  // Waiting for the process to end ensures that the file is complete, including "ended", before it
  // is compared.
  ASSERT_EQ(WaitForSingleObject(first_.get(), 30000), WAIT_OBJECT_0);

  EXPECT_EQ(output(),
            "first\n"
            "handover " +
                cwd + "|" + program +
                "|corvane://auth?token=abc\n"
                "url corvane://auth?token=abc\n"
                "handover " +
                cwd + "|" + program +
                "\n"
                "handover " +
                cwd + "|" + program +
                "|https://example.com/\n"
                "handover " +
                cwd + "|" + program +
                "|corvane://auth?token=b|more\n"
                "handover " +
                cwd + "|" + program +
                "|corvane://x|y\n"
                "handover " +
                cwd + "|" + program +
                "|--quit\n"
                "ended\n");

  // The first instance has ended and released the mutex: the next launch owns it.
  test::write_file(out_, "");
  start_first();
}

TEST_F(SingleInstance, ReceiverSurvivesMalformedMessages) {
  start_first();
  const HWND window = receiver();
  // SendMessageW returns after the receiver has answered, so the data stays valid during the call
  // and the messages are handled in the order sent.
  auto send = [&](ULONG_PTR marker, const void* data, DWORD size) {
    COPYDATASTRUCT copy{marker, size, const_cast<void*>(data)};
    return SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
  };
  const std::string unterminated = "dir|prog|unterminated";
  // 4 + 1,048,576 bytes without a terminating zero; the text must arrive uncut.
  const std::string big = "d|p|" + std::string(1 << 20, 'x');
  EXPECT_EQ(send(1541, "x|y", 4), FALSE);  // another marker: no action
  EXPECT_EQ(send(platform::kHandoverTag, nullptr, 0), TRUE);
  EXPECT_EQ(send(platform::kHandoverTag, "", 1), TRUE);
  // The size decides where the text ends, not a terminating zero: 10 bytes of this string are
  // "dir|prog|u".
  EXPECT_EQ(send(platform::kHandoverTag, unterminated.data(), 10), TRUE);
  EXPECT_EQ(send(platform::kHandoverTag, big.data(), static_cast<DWORD>(big.size())), TRUE);
  // 10 characters and the terminating zero. That the receiver obeys it shows it still works after
  // the messages before.
  EXPECT_EQ(send(platform::kHandoverTag, "d|p|--quit", 11), TRUE);
  ASSERT_EQ(WaitForSingleObject(first_.get(), 30000), WAIT_OBJECT_0);

  const auto lines = output();
  // Cuts the output before the huge line, so that a mismatch here prints a few short lines.
  EXPECT_EQ(lines.substr(0, lines.find("handover d|p|x")),
            "first\n"
            "handover \n"
            "handover \n"
            "handover dir|prog|u\n");
  EXPECT_NE(lines.find("handover d|p|" + std::string(1 << 20, 'x') + "\n"), std::string::npos);
  EXPECT_NE(lines.find("handover d|p|--quit\nended\n"), std::string::npos);
}

TEST_F(SingleInstance, WithoutAReceiverWindowALaunchRunsIndependently) {
  // Another process holds the mutex but has no message window yet.
  platform::win::UniqueHandle mutex(CreateMutexW(nullptr, TRUE, (id_ + L"-sim").c_str()));
  ASSERT_TRUE(mutex);
  EXPECT_EQ(test::run_and_wait(probe(), {L"corvane://auth?token=abc"}), 0);
  // The launch neither claims the instance nor fails, but goes on alone.
  EXPECT_EQ(output(), "independent\n");
}

TEST_F(SingleInstance, AHungReceiverDoesNotHoldUpALaterLaunch) {
  // The mutex and a receiver window whose thread never reads its messages.
  platform::win::UniqueHandle mutex(CreateMutexW(nullptr, TRUE, (id_ + L"-sim").c_str()));
  ASSERT_TRUE(mutex);
  const std::wstring class_name = id_ + L"-sic";
  const std::wstring title = id_ + L"-siw";
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A window's messages go to the thread that created it. This one blocks on an event, so a
  // message sent to the window gets no answer.
  std::thread hung([&] {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name.c_str();
    RegisterClassW(&window_class);
    HWND window = CreateWindowW(class_name.c_str(), title.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr,
                                window_class.hInstance, nullptr);
    SetEvent(ready);
    // The limit lets the thread end by itself if stop is never set. The window is destroyed here
    // because only its creating thread may do so.
    WaitForSingleObject(stop, 60000);  // never pumps
    DestroyWindow(window);
  });
  // ready is set after CreateWindowW, so receiver() does not look too early.
  WaitForSingleObject(ready, 10000);
  ASSERT_TRUE(receiver());
  EXPECT_EQ(test::run_and_wait(probe(), {L"corvane://auth?token=abc"}), 0);
  EXPECT_EQ(output(), "independent\n");
  // stop must be set before join(), which would otherwise block until the thread's 60 s wait runs
  // out. The handles are closed after that, when the thread no longer uses them.
  SetEvent(stop);
  hung.join();
  CloseHandle(stop);
  CloseHandle(ready);
}
