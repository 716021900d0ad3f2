// Per-request cost of answering the page's requests from the embedded files:
// the path resolution, the perfect-hash lookup and the Brotli decompression
// that app::assets::serve() does afresh on every request, for the page's HTML, its
// script, its style sheet and an unknown route that falls back to index.html.
// The lookup alone (Table::find) is measured too, to show what the
// decompression costs on top of it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "app/assets.h"

namespace {

using corvane::app::assets::embedded;

// The first stored file whose path ends with `suffix` (the script and style
// sheet names carry a content hash that changes with every page build).
std::string first_with_suffix(std::string_view suffix) {
  const auto& table = embedded();
  for (std::size_t i = 0; i < table.count; ++i) {
    const auto path = table.entries[i].path;
    if (path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix) {
      return std::string(path);
    }
  }
  return {};
}

void serve(benchmark::State& state, const std::string& request) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto response = corvane::app::assets::serve(embedded(), request);
    if (!response) {
      state.SkipWithError(response.error().c_str());
      return;
    }
    bytes = response->body.size();
    benchmark::DoNotOptimize(response->body.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["body_bytes"] = static_cast<double>(bytes);
}

void find(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(embedded().find(path));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string script = first_with_suffix(".js");
  const std::string style = first_with_suffix(".css");
  if (script.empty() || style.empty()) {
    std::fprintf(stderr, "the embedded page has no script or no style sheet\n");
    return 1;
  }
  benchmark::RegisterBenchmark("serve/index.html", serve, std::string("/"));
  benchmark::RegisterBenchmark("serve/script", serve, "/" + script);
  benchmark::RegisterBenchmark("serve/stylesheet", serve, "/" + style);
  benchmark::RegisterBenchmark("serve/unknown_route", serve, std::string("/catalogue/quill"));
  benchmark::RegisterBenchmark("find/script", find, script);
  benchmark::RegisterBenchmark("find/missing", find, std::string("catalogue/quill"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
