#include "shell/windows/webview2_loader.h"

#include <cstdio>
#include <filesystem>

#include "platform/os_error.h"
#include "platform/windows/message_text.h"
#include "platform/windows/wide.h"

namespace corvane::shell::win {
namespace {

std::filesystem::path executable_folder() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path).parent_path();
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::string hresult_text(HRESULT result) {
  // The system's text with the code in hexadecimal, in which an HRESULT
  // reads better than in os_error_text's decimal "(os error N)".
  std::string text = platform::win::message_text(static_cast<DWORD>(result));
  if (text.empty()) text = "Unknown error";
  char code[32];
  std::snprintf(code, sizeof code, " (HRESULT 0x%08lX)", static_cast<unsigned long>(result));
  return text + code;
}

Result<CreateEnvironmentFunction> load_webview2_loader() {
  // By full path, so no other folder on the search path can supply it.
  const auto path = executable_folder() / L"WebView2Loader.dll";
  HMODULE loader = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!loader)
    return fail("cannot load " + platform::win::narrow(path.wstring()) + ": " +
                platform::last_os_error_text());
  // The library stays loaded for the life of the process. GetProcAddress
  // answers with a function type of its own; the cast goes by way of
  // void (*)(), the type GCC knows as any function's, not by way of a data
  // pointer, which C++ does not promise can hold a function's address.
  auto function = reinterpret_cast<CreateEnvironmentFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
  if (!function) {
    return fail("WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions: " +
                platform::last_os_error_text());
  }
  return function;
}

}  // namespace corvane::shell::win
