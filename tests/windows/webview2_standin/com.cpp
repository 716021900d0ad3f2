#include "com.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace standin {
namespace {

// Not recursive: log() takes it too, so nothing may log while holding it.
std::mutex& log_lock() {
  static std::mutex lock;
  return lock;
}

// Allocated once and not freed, so objects released during static destruction can still be
// counted.
std::map<std::string, int>& live() {
  static auto* counts = new std::map<std::string, int>();
  return *counts;
}

// The queue's hidden window and its tasks, all on the launcher's UI thread.
constexpr UINT kRunTask = WM_APP + 7;
HWND queue_window = nullptr;
std::deque<std::function<void()>>& tasks() {
  static auto* queue = new std::deque<std::function<void()>>();
  return *queue;
}
// Raised and lowered by InHandler; above zero means a launcher handler is still on the stack.
int handler_depth = 0;

LRESULT CALLBACK queue_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kRunTask) return DefWindowProcW(window, message, wparam, lparam);
  // Messages can outlast their tasks, since drop_queued_tasks empties the deque but leaves posted
  // messages behind.
  if (tasks().empty()) return 0;
  if (handler_depth > 0) log("fault: a message loop ran inside a WebView2 event or completion handler");
  // Taken off the queue before it runs, because the task may post more or run a nested loop that
  // re-enters this procedure.
  auto task = std::move(tasks().front());
  tasks().pop_front();
  task();
  return 0;
}

HWND ensure_queue_window() {
  if (queue_window) return queue_window;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = queue_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"CorvaneWebView2StandInQueue";
  RegisterClassW(&window_class);
  queue_window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 window_class.hInstance, nullptr);
  return queue_window;
}

}  // namespace

void log(const std::string& line) {
  wchar_t path[1024];
  const DWORD length = GetEnvironmentVariableW(L"CORVANE_STANDIN_LOG", path, 1024);
  // A result of 1024 or more is the size the value would need, and the buffer then holds no usable
  // path.
  if (length == 0 || length >= 1024) return;
  std::lock_guard guard(log_lock());
  // Opened and closed for each line, so earlier lines are already in the file if the process dies.
  if (FILE* out = _wfopen(path, L"ab")) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fclose(out);
  }
}

std::string narrow(std::wstring_view text) {
  // The conversion call treats a zero length as an error, so empty text is answered here.
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                      nullptr);
  return out;
}

std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// The caller owns the result and frees it with CoTaskMemFree; null means the allocation failed.
LPWSTR co_string(std::wstring_view text) {
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!out) return nullptr;
  std::memcpy(out, text.data(), text.size() * sizeof(wchar_t));
  out[text.size()] = L'\0';
  return out;
}

void object_created(const char* kind) {
  std::lock_guard guard(log_lock());
  ++live()[kind];
}

void object_destroyed(const char* kind) {
  std::lock_guard guard(log_lock());
  // Kinds that reach zero are removed, so live_objects() is empty exactly when no counted object
  // remains.
  if (--live()[kind] == 0) live().erase(kind);
}

std::string live_objects() {
  std::lock_guard guard(log_lock());
  std::string text;
  for (const auto& [kind, count] : live()) {
    if (!text.empty()) text += ", ";
    text += kind + " x" + std::to_string(count);
  }
  return text;
}

// One pointer serves each interface an object lists, since its single vtable pointer sits at
// offset 0. Success adds a reference that the caller must release.
HRESULT STDMETHODCALLTYPE query_interface(void* pointer, REFIID wanted, void** out) {
  if (!out) return E_POINTER;
  auto* object = static_cast<Object*>(pointer);
  bool known = IsEqualIID(wanted, IID_IUnknown);
  for (const IID* iid : object->interfaces) known = known || IsEqualIID(wanted, *iid);
  if (!known) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = pointer;
  add_ref(pointer);
  return S_OK;
}

ULONG STDMETHODCALLTYPE add_ref(void* pointer) { return ++static_cast<Object*>(pointer)->references; }

ULONG STDMETHODCALLTYPE release(void* pointer) {
  auto* object = static_cast<Object*>(pointer);
  if (object->references == 0) {
    log(std::string("fault: Release on a ") + object->kind + " that has no references left");
    return 0;
  }
  const ULONG left = --object->references;
  if (left == 0) object->destroy(object);
  return left;
}

void post(std::function<void()> task) {
  tasks().push_back(std::move(task));
  // The task is already queued when its message goes out. Each message runs one task, oldest
  // first.
  PostMessageW(ensure_queue_window(), kRunTask, 0, 0);
}

InHandler::InHandler() { ++handler_depth; }
InHandler::~InHandler() { --handler_depth; }

// The tasks move to a local before they are destroyed, because releasing what they hold can run
// destructors that post again; such a call then touches the shared deque and not the one being
// cleared.
void drop_queued_tasks() {
  auto dropped = std::move(tasks());
  tasks().clear();
  dropped.clear();
}

}  // namespace standin
