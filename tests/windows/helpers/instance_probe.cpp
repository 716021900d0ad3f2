// A launcher stand-in for the single-instance tests. It claims the instance
// named by CORVANE_PROBE_ID with its own command line and appends what
// happens to the file named by CORVANE_PROBE_OUT:
//   "first" / "independent" when it starts, then one "handover <cwd>|<args…>"
//   line per later launch, followed by "url <url>" when the command-line URL
//   rule accepted a URL from it. A hand-over whose last argument is "--quit"
//   ends it.
// A launch that hands over writes nothing and ends with status 0.
#include <windows.h>
// windows.h must come first.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/deep_links.h"
#include "platform/single_instance.h"
#include "platform/windows/wide.h"

namespace {

std::wstring env(const wchar_t* name) {
  wchar_t buffer[4096];
  const DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
  return length > 0 && length < 4096 ? std::wstring(buffer, length) : std::wstring();
}

void append_line(const std::string& line) {
  if (FILE* out = _wfopen(env(L"CORVANE_PROBE_OUT").c_str(), L"ab")) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fclose(out);
  }
}

}  // namespace

int wmain() {
  int count = 0;
  wchar_t** wide_args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> argv;
  for (int i = 0; i < count; ++i) argv.push_back(corvane::platform::win::narrow(wide_args[i]));
  LocalFree(wide_args);

  const std::string id = corvane::platform::win::narrow(env(L"CORVANE_PROBE_ID"));
  corvane::app::DeepLinks deep_links{"corvane"};
  auto claim = corvane::platform::claim_single_instance(
      id, argv, [&deep_links](std::vector<std::string> args, std::string cwd) {
        std::string line = "handover " + cwd;
        for (const auto& arg : args) line += "|" + arg;
        append_line(line);
        if (auto urls = deep_links.apply(args)) append_line("url " + urls->front());
        if (!args.empty() && args.back() == "--quit") PostQuitMessage(0);
      });
  switch (claim.role) {
    case corvane::platform::InstanceRole::HandedOver:
      return 0;
    case corvane::platform::InstanceRole::Independent:
      append_line("independent");
      return 0;
    case corvane::platform::InstanceRole::First:
      append_line("first");
      break;
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  append_line("ended");
  return 0;
}
