// The single-instance facility between real sockets and lock files in a
// private runtime folder. The receiving side needs its GLib main loop turning,
// so each later launch runs on a thread while the test turns the loop.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;
const std::string kId = "com.corvane.test";

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/corvane-si-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Received {
    std::vector<std::string> args;
    std::string cwd;
  };

  // A later launch on another thread; the loop turns until it has finished.
  InstanceRole later_launch(const std::vector<std::string>& argv) {
    auto result =
        std::async(std::launch::async, [argv] { return claim_single_instance(kId, argv, nullptr).role; });
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return result.get();
  }

  void turn_loop_briefly() {
    for (int i = 0; i < 50; ++i) {
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  fs::path dir_;
};

TEST_F(SingleInstanceTest, LaterLaunchesHandTheirCommandLineToTheFirst) {
  std::vector<Received> received;
  auto first = claim_single_instance(kId, {"corvane"}, [&](std::vector<std::string> args, std::string cwd) {
    received.push_back({std::move(args), std::move(cwd)});
  });
  ASSERT_EQ(first.role, InstanceRole::First);
  EXPECT_TRUE(fs::exists(dir_ / (kId + "-sim")));
  EXPECT_TRUE(fs::is_socket(dir_ / (kId + "-siw")));

  EXPECT_EQ(later_launch({"/usr/bin/corvane", "corvane://auth?token=abc"}), InstanceRole::HandedOver);
  EXPECT_EQ(later_launch({"/usr/bin/corvane", "a|b", "\xFF"}), InstanceRole::HandedOver);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].args, (std::vector<std::string>{"/usr/bin/corvane", "corvane://auth?token=abc"}));
  EXPECT_EQ(received[0].cwd, fs::current_path().string());
  EXPECT_EQ(received[1].args, (std::vector<std::string>{"/usr/bin/corvane", "a", "b", "\xEF\xBF\xBD"}));

  // Once the first instance is gone, the next launch is first again.
  first.guard.reset();
  EXPECT_FALSE(fs::exists(dir_ / (kId + "-siw")));
  auto next = claim_single_instance(kId, {"corvane"}, nullptr);
  EXPECT_EQ(next.role, InstanceRole::First);
}

TEST_F(SingleInstanceTest, HeldLockWithoutReceiverRunsIndependently) {
  // Another process still starting: it holds the lock but has no socket yet.
  const auto lock = dir_ / (kId + "-sim");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(claim_single_instance(kId, {"corvane", "corvane://x"}, nullptr).role, InstanceRole::Independent);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);

  // A socket file left behind by a crashed instance does not stop a new first.
  const std::string path = (dir_ / (kId + "-siw")).string();
  const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(stale);
  ASSERT_TRUE(fs::is_socket(path));
  auto first = claim_single_instance(kId, {"corvane"}, nullptr);
  EXPECT_EQ(first.role, InstanceRole::First);
  EXPECT_EQ(later_launch({"corvane"}), InstanceRole::HandedOver);
}

// A peer that speaks another tag, or runs as another user, is not taken.
TEST_F(SingleInstanceTest, ForeignMessagesAreIgnored) {
  int calls = 0;
  auto first =
      claim_single_instance(kId, {"corvane"}, [&](std::vector<std::string>, std::string) { ++calls; });
  ASSERT_EQ(first.role, InstanceRole::First);
  const std::string path = (dir_ / (kId + "-siw")).string();

  auto send_frame = [&](std::uint32_t tag) {
    return std::async(std::launch::async, [&, tag] {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
      std::string greeting(kId.size() + 5, '\0');
      if (read(fd, greeting.data(), greeting.size()) <= 0) return false;
      std::string frame(8, '\0');
      const std::string text = std::string("/|corvane|corvane://x") + '\0';
      for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((tag >> (8 * i)) & 0xFF);
      for (int i = 0; i < 4; ++i) frame[4 + i] = static_cast<char>((text.size() >> (8 * i)) & 0xFF);
      frame += text;
      const bool sent = write(fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
      char ack = 0;
      const bool answered = read(fd, &ack, 1) == 1;
      close(fd);
      return sent && answered;
    });
  };
  auto other = send_frame(7);
  while (other.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    g_main_context_iteration(nullptr, FALSE);
  }
  EXPECT_TRUE(other.get());
  EXPECT_EQ(calls, 0);

  if (getuid() != 0) GTEST_SKIP() << "checking another user's connection needs root";
  // Open the folder so another user could reach the socket at all; the
  // credential check must still turn it away.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                            fs::perms::others_write);
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(4);
    char c;
    // Turned away: the connection closes without a greeting.
    _exit(read(fd, &c, 1) == 0 ? 0 : 5);
  }
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  turn_loop_briefly();
  EXPECT_EQ(calls, 0);
}

// Clients that connect and then send nothing, half a hand-over, or a header
// announcing more than the cap are all closed: within seconds, or at once for
// the header. A later launch still gets through.
TEST_F(SingleInstanceTest, IdleAndOversizedConnectionsAreClosed) {
  int calls = 0;
  auto first =
      claim_single_instance(kId, {"corvane"}, [&](std::vector<std::string>, std::string) { ++calls; });
  ASSERT_EQ(first.role, InstanceRole::First);
  const std::string path = (dir_ / (kId + "-siw")).string();
  auto connect_and_send = [&](const std::string& bytes) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    if (!bytes.empty()) {
      EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    return fd;
  };
  // Reads what is there; true once the receiver has closed its end.
  auto closed_by_receiver = [](int fd) {
    char buffer[256];
    while (true) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n == 0) return true;
      if (n < 0) return false;  // nothing more yet
    }
  };
  const std::string oversized_header = std::string("\x06\x06\0\0", 4) + std::string("\0\0\x20\0", 4);
  const int oversized = connect_and_send(oversized_header);
  const int idle = connect_and_send("");
  const int half = connect_and_send(std::string("\x06\x06\0\0\x10\0\0\0/|c", 11));

  turn_loop_briefly();
  EXPECT_TRUE(closed_by_receiver(oversized)) << "a header over the cap is answered at once";
  EXPECT_FALSE(closed_by_receiver(idle));
  EXPECT_FALSE(closed_by_receiver(half));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (!(closed_by_receiver(idle) && closed_by_receiver(half)) &&
         std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(closed_by_receiver(idle));
  EXPECT_TRUE(closed_by_receiver(half));
  for (int fd : {oversized, idle, half}) close(fd);

  EXPECT_EQ(later_launch({"corvane", "corvane://x"}), InstanceRole::HandedOver);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace corvane::platform

namespace corvane::platform {
namespace {

// Out of descriptors, accepting fails while the listening socket stays
// readable: the receiver pauses instead of being called again and again, and
// the waiting launch is greeted once descriptors are free again.
TEST_F(SingleInstanceTest, NoDescriptorsLeftPausesAcceptingInsteadOfSpinning) {
  auto first = claim_single_instance(kId, {"corvane"}, [](std::vector<std::string>, std::string) {});
  ASSERT_EQ(first.role, InstanceRole::First);
  const std::string path = (dir_ / (kId + "-siw")).string();
  const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(client) + 1;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> fillers;  // every free descriptor below the limit
  for (int fd; (fd = dup(client)) >= 0;) fillers.push_back(fd);

  int dispatched = 0;
  for (int i = 0; i < 100; ++i) dispatched += g_main_context_iteration(nullptr, FALSE) ? 1 : 0;
  for (int fd : fillers) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_LE(dispatched, 2);

  std::string greeting;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (greeting.empty() && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    char buffer[64];
    if (const ssize_t n = read(client, buffer, sizeof buffer); n > 0) greeting.assign(buffer, n);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(greeting.empty());
  close(client);
}

}  // namespace
}  // namespace corvane::platform
