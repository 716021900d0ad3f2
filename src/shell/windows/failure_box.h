#pragma once
// Tells the user, in a message box, why the window could not be shown or
// could not go on. A windowed program's standard error is invisible on
// Windows, so this is the text the user actually sees; it names the cause
// that was found, and only a missing runtime gets the advice to install it.
#include <string>

namespace corvane::shell::win {

enum class FailureKind {
  runtime_missing,  // no WebView2Loader.dll, or no WebView2 Runtime on the computer
  start_failed,     // anything else before the page could be shown
  stopped,          // the web view ended for good while the window was open
};

struct WindowFailure {
  FailureKind kind;
  std::string error;  // the cause, for the box and for standard error
};

// The box's title: "<product> cannot start", or "<product>" for `stopped`.
std::wstring failure_box_title(const std::wstring& product, FailureKind kind);

// The box's text for `failure`.
std::wstring failure_box_text(const std::wstring& product, const WindowFailure& failure);

// Shows the box and returns when the user has closed it.
void show_failure_box(const std::wstring& product, const WindowFailure& failure);

}  // namespace corvane::shell::win
