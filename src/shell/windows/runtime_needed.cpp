/*
 * Joins the product name, fixed install advice and the caller's error into one wide string and
 * shows it in a blocking error box.
 */
#include "shell/windows/runtime_needed.h"

#include <windows.h>

#include "platform/windows/wide.h"

namespace corvane::shell::win {

std::wstring runtime_needed_title(const std::wstring& product) { return product + L" cannot start"; }

void show_runtime_needed(const std::wstring& product, const std::string& error) {
  // An empty error still leaves the "Details: " label as the last line.
  const std::wstring text =
      product +
      L" shows its window with the Microsoft Edge WebView2 Runtime, which is missing or could not "
      L"be started on this computer.\n\n"
      L"Install the WebView2 Runtime (the \"Evergreen\" version) from Microsoft:\n"
      L"https://developer.microsoft.com/microsoft-edge/webview2/\n"
      L"then start " +
      product +
      L" again.\n\n"
      L"Details: " +
      platform::win::widen(error);
  // With no owner window, the box works even when the launcher has none; the temporary title
  // string lives until the call returns.
  MessageBoxW(nullptr, text.c_str(), runtime_needed_title(product).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace corvane::shell::win
