#pragma once
// The environment options handed to WebView2: the runtime version the SDK
// was built for (older runtimes are refused), nothing else set.
#include <windows.h>
// windows.h must come first.
#include <WebView2.h>

namespace corvane::shell::win {

// A new options object holding one reference, which the caller owns.
ICoreWebView2EnvironmentOptions* make_environment_options();

}  // namespace corvane::shell::win
