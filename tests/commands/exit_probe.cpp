// Leaves main() the launcher's way while worker commands are setting up TLS
// connections, as closing the window right after start does during the
// page's update check. Run many times by CTest: every run must exit with 0,
// never with a crash in the libraries' exit-time clean-up.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "commands/command_table.h"
#include "core/workers.h"
#include "net/http_client.h"

int main(int argc, char** argv) {
  using namespace corvane;
  // A loopback server that takes each connection and closes it: every TLS
  // handshake fails at once, and the workers start the next one.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener, 64) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 2;
  }
  std::thread([listener] {
    while (true) {
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd >= 0) ::close(fd);
    }
  }).detach();

  const std::string url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  const commands::Command check{
      "check", commands::RunsOn::worker, [url](const Json&, std::string_view) -> Result<Json> {
        while (!workers::stopping()) {
          (void)net::get(
              {url, {}}, [](const net::ResponseHead&) -> Result<void> { return {}; },
              [](std::span<const std::uint8_t>) -> Result<void> { return {}; });
        }
        return Json(nullptr);
      }};
  for (int i = 0; i < 4; ++i) commands::run_command(check, Json::object(), [](Result<Json>) {});

  const int delay_ms = argc > 1 ? std::atoi(argv[1]) : 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  return workers::end_process(0);
}
