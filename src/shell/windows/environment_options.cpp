/*
 * Implements the options object WebView2 reads when its environment is created. Strings are kept
 * as std::wstring members, and each getter hands out a fresh copy through copy_out, so a caller
 * never holds a pointer into the object. Reference counting and QueryInterface come from
 * ComObject.
 */
#include "shell/windows/environment_options.h"

#include <atomic>
#include <cstring>
#include <string>

#include "shell/windows/com_object.h"

namespace corvane::shell::win {
namespace {

// CoTaskMemAlloc'd copy, as the interface hands out strings.
HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  // The extra character is the terminating null: "en" takes (2 + 1) * 2 = 6 bytes on Windows. The
  // caller frees the copy with CoTaskMemFree.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*out, text.c_str(), bytes);
  return S_OK;
}

class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, IID_ICoreWebView2EnvironmentOptions> {
 public:
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copy_out(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    // A null pointer is stored as empty text, because assigning null to a std::wstring is
    // undefined.
    arguments_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_out(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_out(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    target_version_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = FALSE;
    return S_OK;
  }
  // Accepts the value but drops it, so the getter keeps answering FALSE.
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return S_OK; }

 private:
  std::wstring arguments_;
  std::wstring language_;
  // Set by the build from the SDK's own headers.
  std::wstring target_version_ = CORVANE_WEBVIEW2_TARGET_VERSION;
};

}  // namespace

// The count starts at one in ComObject, so no AddRef is needed here.
ICoreWebView2EnvironmentOptions* make_environment_options() { return new EnvironmentOptions(); }

}  // namespace corvane::shell::win
