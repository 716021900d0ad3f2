#pragma once
// WebView2Loader.dll, loaded at run time from the executable's own folder
// (the installer and the build put it there), so the MinGW build needs no
// import or static library of the SDK.
#include <windows.h>
// windows.h must come first.
#include <WebView2.h>

#include <string>

#include "core/result.h"

namespace corvane::shell::win {

using CreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

// CreateCoreWebView2EnvironmentWithOptions from the loader beside the
// executable; the system's error text when the library or the entry point
// is missing.
Result<CreateEnvironmentFunction> load_webview2_loader();

// "<system text> (HRESULT 0x8007....)".
std::string hresult_text(HRESULT result);

}  // namespace corvane::shell::win
