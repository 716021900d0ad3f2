#pragma once
// The owner of a text the system hands out with CoTaskMemAlloc (a known
// folder's path, WebView2's strings), freed when the owner goes.
#include <objbase.h>
#include <windows.h>

#include <string_view>

namespace corvane::platform::win {

class CoString {
 public:
  CoString() = default;
  CoString(const CoString&) = delete;
  CoString& operator=(const CoString&) = delete;
  ~CoString() { CoTaskMemFree(text_); }
  // For out-parameters: frees what is held and hands out the slot.
  LPWSTR* put() {
    CoTaskMemFree(text_);
    text_ = nullptr;
    return &text_;
  }
  const wchar_t* get() const { return text_; }
  std::wstring_view view() const { return text_ ? std::wstring_view(text_) : std::wstring_view(); }

 private:
  LPWSTR text_ = nullptr;
};

}  // namespace corvane::platform::win
