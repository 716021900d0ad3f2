// One download_and_run of the given URL, as the launcher runs it, into the
// data folder that XDG_DATA_HOME names. Prints the time taken and the
// process's resident memory before the download and at its peak:
// "<bytes> <seconds> <idle KiB> <peak KiB> <events> <script bytes>", the last
// the size of the delivery scripts the events made.
//
// With --after-cut CUT_URL it first downloads CUT_URL, which the server cuts
// short, so that the timed download resumes the half that was kept.
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "bridge/event_batch.h"
#include "commands/download.h"

namespace {

long status_kib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(key + ":")) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

// Stands in for the window's event emitter: each event goes into the
// bridge's batch, and the delivery script is written once per frame interval,
// as the window's thread would take it.
class SerialisingSink : public corvane::commands::EventSink {
 public:
  void emit(std::string_view event, const corvane::Json& payload) override {
    batch_.add(event, payload);
    taken();
  }
  void emit_progress(const corvane::commands::DownloadProgress& progress) override {
    batch_.add_progress(progress);
    taken();
  }
  std::uint64_t bytes = 0;
  std::uint64_t events = 0;

 private:
  void taken() {
    ++events;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < corvane::bridge::EventBatch::kInterval) return;
    last_ = now;
    bytes += batch_.take_script().size();
  }
  corvane::bridge::EventBatch batch_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace

int main(int argc, char** argv) {
  std::string cut_url;
  if (argc == 5 && std::string_view(argv[1]) == "--after-cut") {
    cut_url = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc != 3) {
    std::cerr << "usage: bench_download [--after-cut CUT_URL] URL SHA256\n";
    return 2;
  }
  if (!cut_url.empty()) {
    SerialisingSink ignored;
    if (corvane::commands::download_and_run(ignored,
                                            {"bench", cut_url, "bench-token", argv[2], "bench.bin"})) {
      std::cerr << "the cut download did not fail\n";
      return 1;
    }
  }
  const long idle = status_kib("VmRSS");
  SerialisingSink sink;
  const auto start = std::chrono::steady_clock::now();
  auto result =
      corvane::commands::download_and_run(sink, {"bench", argv[1], "bench-token", argv[2], "bench.bin"});
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!result) {
    std::cerr << "download failed: " << result.error() << "\n";
    return 1;
  }
  std::ifstream file(*result, std::ios::binary | std::ios::ate);
  std::cout << static_cast<long long>(file.tellg()) << ' ' << took.count() << ' ' << idle << ' '
            << status_kib("VmHWM") << ' ' << sink.events << ' ' << sink.bytes << std::endl;
}
