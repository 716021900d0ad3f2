#pragma once
// Small COM objects of our own: the completion and event handlers WebView2
// calls back, each wrapping one std::function, with a reference count that
// is safe to touch from any thread.
#include <objbase.h>
#include <unknwn.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/windows/co_string.h"

namespace corvane::shell::win {

// A COM interface has no virtual destructor, by design: an object goes
// through Release(), which deletes it as the ComObject it is (whose
// destructor is virtual and protected), never through the interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// IUnknown for an object that implements one interface, `iid` being its
// identifier from WebView2.h. A new object holds one reference, which its
// creator owns.
template <class Interface, const IID& iid>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID wanted, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(wanted, IID_IUnknown) || IsEqualIID(wanted, iid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};
#pragma GCC diagnostic pop

// Owns one reference to a COM object.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller already holds.
  static ComPtr adopt(T* raw) {
    ComPtr p;
    p.raw_ = raw;
    return p;
  }
  // Adds a reference of its own.
  static ComPtr share(T* raw) {
    if (raw) raw->AddRef();
    return adopt(raw);
  }
  ComPtr(const ComPtr& other) : raw_(other.raw_) {
    if (raw_) raw_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() {
    if (T* old = std::exchange(raw_, nullptr)) old->Release();
  }
  T* get() const { return raw_; }
  T* operator->() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  // For out-parameters: releases what is held and hands out the slot.
  T** put() {
    reset();
    return &raw_;
  }

 private:
  T* raw_ = nullptr;
};

// Implements `Interface` (one Invoke method, taking `Args...`) by calling a
// function.
template <class Interface, const IID& iid, class... Args>
class Handler final : public ComObject<Interface, iid> {
 public:
  using Function = std::function<HRESULT(Args...)>;

  // The new handler, with the one reference its creator owns.
  static ComPtr<Interface> make(Function function) {
    return ComPtr<Interface>::adopt(new Handler(std::move(function)));
  }

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_ ? function_(args...) : S_OK; }

 private:
  explicit Handler(Function function) : function_(std::move(function)) {}

  Function function_;
};

// WebView2's strings come with CoTaskMemAlloc; their owner lives down in the
// platform layer, which needs it for known folders too.
using platform::win::CoString;

}  // namespace corvane::shell::win
