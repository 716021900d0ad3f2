#pragma once
// The stand-in runtime's COM plumbing, written against the C form of the
// interfaces in WebView2.h (CINTERFACE): every object starts with its vtable
// pointer, every vtable is the SDK's own struct, filled first with a
// per-slot "not implemented" entry that reports the slot, then with the
// methods the stand-in implements. Reference counts are real; each object
// kind is counted while alive, so the process can say at its end what the
// launcher left unreleased.
#ifndef CINTERFACE
#define CINTERFACE
#endif
#include <windows.h>
// windows.h must come first.
#include <WebView2.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace standin {

// Appends one line to the file named by CORVANE_STANDIN_LOG (nothing when unset).
void log(const std::string& line);

std::string narrow(std::wstring_view text);
std::wstring widen(std::string_view text);
// A CoTaskMemAlloc'd copy, as WebView2 hands out strings.
LPWSTR co_string(std::wstring_view text);

// Counts objects by kind while they live.
void object_created(const char* kind);
void object_destroyed(const char* kind);
// "Kind×N, …" for the objects alive now; empty when none.
std::string live_objects();

// The head every stand-in object begins with; `vtable` is at offset 0 as the
// C form of an interface expects.
struct Object {
  const void* vtable;
  ULONG references = 1;
  const char* kind;
  std::vector<const IID*> interfaces;
  void (*destroy)(Object*);

  Object(const void* table, const char* name, std::initializer_list<const IID*> iids,
         void (*destroyer)(Object*))
      : vtable(table), kind(name), interfaces(iids), destroy(destroyer) {
    object_created(kind);
  }
};

template <class T>
void destroy_as(Object* object) {
  const char* kind = object->kind;
  delete static_cast<T*>(object);
  object_destroyed(kind);
}

template <class T>
T* self(void* pointer) {
  return static_cast<T*>(static_cast<Object*>(pointer));
}

HRESULT STDMETHODCALLTYPE query_interface(void* pointer, REFIID wanted, void** out);
ULONG STDMETHODCALLTYPE add_ref(void* pointer);
ULONG STDMETHODCALLTYPE release(void* pointer);

// Every slot of a vtable of the interface `Vtbl`: IUnknown from above, the
// rest reporting "not implemented" with the object's kind and the slot.
template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE not_implemented(void* pointer) {
  log("fault: " + std::string(static_cast<Object*>(pointer)->kind) + " method in slot " +
      std::to_string(Slot) + " is not implemented by the stand-in");
  return E_NOTIMPL;
}

template <class Vtbl, std::size_t... Slots>
Vtbl filled_vtable(std::index_sequence<Slots...>) {
  Vtbl table;
  void** slots = reinterpret_cast<void**>(&table);
  ((slots[Slots] = reinterpret_cast<void*>(&not_implemented<Slots>)), ...);
  slots[0] = reinterpret_cast<void*>(&query_interface);
  slots[1] = reinterpret_cast<void*>(&add_ref);
  slots[2] = reinterpret_cast<void*>(&release);
  return table;
}

template <class Vtbl>
Vtbl new_vtable() {
  static_assert(sizeof(Vtbl) % sizeof(void*) == 0);
  return filled_vtable<Vtbl>(std::make_index_sequence<sizeof(Vtbl) / sizeof(void*)>());
}

// Puts a method of ours, written with `void* self` first, into a slot.
#define STANDIN_SET(table, name, function) \
  (table).name = reinterpret_cast<decltype((table).name)>(reinterpret_cast<void*>(&(function)))

// One reference to any COM object, through its IUnknown vtable.
class Ref {
 public:
  Ref() = default;
  explicit Ref(void* object) : object_(static_cast<IUnknown*>(object)) {
    if (object_) object_->lpVtbl->AddRef(object_);
  }
  Ref(const Ref& other) : Ref(other.object_) {}
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() { reset(); }
  void reset() {
    if (IUnknown* old = std::exchange(object_, nullptr)) old->lpVtbl->Release(old);
  }
  template <class T = IUnknown>
  T* get() const {
    return reinterpret_cast<T*>(object_);
  }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  IUnknown* object_ = nullptr;
};

// Runs `task` later on this thread, from its message queue, as the runtime
// delivers completions and events.
void post(std::function<void()> task);

// How deep the stand-in is inside calls to the launcher's handlers: a task of
// ours dispatched while this is above zero came from a nested message loop.
struct InHandler {
  InHandler();
  ~InHandler();
};

// Drops every task still queued (at process end), releasing what they hold.
void drop_queued_tasks();

}  // namespace standin
