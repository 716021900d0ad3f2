/*
 * Words the failure message for each FailureKind and shows it in a modal box. Title and text are
 * built separately from the same failure, and the error itself is appended to the text for every
 * kind.
 */
#include "shell/windows/failure_box.h"

#include <windows.h>

#include "platform/windows/wide.h"
#include "shell/page_recovery.h"

namespace corvane::shell::win {

using platform::win::widen;

std::wstring failure_box_title(const std::wstring& product, FailureKind kind) {
  return kind == FailureKind::stopped ? product : product + L" cannot start";
}

std::wstring failure_box_text(const std::wstring& product, const WindowFailure& failure) {
  const std::wstring details = L"\n\nDetails: " + widen(failure.error);
  switch (failure.kind) {
    case FailureKind::runtime_missing:
      return product +
             L" shows its window with the Microsoft Edge WebView2 Runtime, which is missing or could not "
             L"be started on this computer.\n\n"
             L"Install the WebView2 Runtime (the \"Evergreen\" version) from Microsoft:\n"
             L"https://developer.microsoft.com/microsoft-edge/webview2/\n"
             L"then start " +
             product + L" again." + details;
    case FailureKind::start_failed:
      return product + L" could not open its window." + details;
    case FailureKind::stopped:
      return widen(kFailureHeading) + L" Start " + product + L" again." + details;
  }
  // Reached only if kind holds a value outside the enumerators, since each case returns; the cause
  // is still shown.
  return details;
}

void show_failure_box(const std::wstring& product, const WindowFailure& failure) {
  // Both temporary strings live until MessageBoxW returns, so the c_str() pointers stay valid
  // while the box is open. It has no owner window, so it needs none to exist.
  MessageBoxW(nullptr, failure_box_text(product, failure).c_str(),
              failure_box_title(product, failure.kind).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace corvane::shell::win
