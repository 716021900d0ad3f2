#include "shell/windows/taskbar_button.h"

namespace corvane::shell::win {
namespace {

TBPFLAG progress_flag(TaskbarMode mode) {
  switch (mode) {
    case TaskbarMode::normal:
      return TBPF_NORMAL;
    case TaskbarMode::paused:
      return TBPF_PAUSED;
    case TaskbarMode::error:
      return TBPF_ERROR;
    case TaskbarMode::none:
      break;
  }
  return TBPF_NOPROGRESS;
}

}  // namespace

TaskbarShell TaskbarShell::system() {
  return {
      .taskbar_list = []() -> ComPtr<ITaskbarList3> {
        ComPtr<ITaskbarList3> list;
        if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                    reinterpret_cast<void**>(list.put()))) ||
            !list || FAILED(list->HrInit())) {
          return {};
        }
        return list;
      },
      .flash =
          [](HWND window) {
            // The button flashes until the window comes to the front and
            // then stays highlighted no longer; the window is not disturbed.
            FLASHWINFO flash{sizeof(FLASHWINFO), window, FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0};
            FlashWindowEx(&flash);
          },
  };
}

void TaskbarButton::created() {
  list_ = shell_.taskbar_list ? shell_.taskbar_list() : ComPtr<ITaskbarList3>();
  show_progress();
}

void TaskbarButton::show(const TaskbarState& state) {
  const bool ask = state.attention && !shown_.attention;
  const bool progress_changed = state.mode != shown_.mode || state.pct != shown_.pct;
  shown_ = state;
  if (progress_changed) show_progress();
  if (ask && shell_.flash) shell_.flash(window_);
}

void TaskbarButton::show_progress() {
  if (!list_) return;
  // A value given while the button shows no progress turns it to normal, so
  // the value goes first and the state after it.
  if (shown_.mode != TaskbarMode::none) list_->SetProgressValue(window_, shown_.pct, 100);
  list_->SetProgressState(window_, progress_flag(shown_.mode));
}

}  // namespace corvane::shell::win
