// The taskbar button under Wine, whose shell makes no button and whose
// ITaskbarList3 does nothing: a stand-in taskbar list records what the
// window asks of it, and the "TaskbarButtonCreated" message is sent as the
// shell would send it. Needs a display (Xvfb under Wine).
#include <windows.h>
// windows.h must come first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/windows/com_object.h"
#include "shell/windows/main_window.h"
#include "shell/windows/taskbar_button.h"

using namespace corvane;
using shell::TaskbarMode;
using shell::TaskbarState;
using shell::win::ComPtr;

namespace {

// Records SetProgressValue and SetProgressState, in order.
class RecordedTaskbarList final : public shell::win::ComObject<ITaskbarList3, IID_ITaskbarList3> {
 public:
  explicit RecordedTaskbarList(std::vector<std::string>& calls) : calls_(calls) {}

  HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG done, ULONGLONG total) override {
    calls_.push_back("value " + std::to_string(done) + "/" + std::to_string(total));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG flag) override {
    switch (flag) {
      case TBPF_NOPROGRESS:
        calls_.emplace_back("none");
        break;
      case TBPF_NORMAL:
        calls_.emplace_back("normal");
        break;
      case TBPF_PAUSED:
        calls_.emplace_back("paused");
        break;
      case TBPF_ERROR:
        calls_.emplace_back("error");
        break;
      default:
        calls_.emplace_back("other");
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, WINBOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return E_NOTIMPL; }

 private:
  std::vector<std::string>& calls_;
};

}  // namespace

TEST(TaskbarButton, ShowsProgressOnceTheShellMadeTheButtonAndFlashesOnAttention) {
  std::vector<std::string> calls;
  int lists_made = 0;
  std::vector<HWND> flashed;
  std::optional<shell::win::TaskbarButton> button;
  shell::win::WindowEvents events;
  events.taskbar_button_created = [&] { button->created(); };
  auto window = shell::win::MainWindow::create({L"Corvane", 900, 600, 900, 600}, std::move(events));
  ASSERT_TRUE(window) << window.error();
  const HWND handle = (*window)->handle();
  button.emplace(handle, shell::win::TaskbarShell{
                             .taskbar_list =
                                 [&] {
                                   ++lists_made;
                                   return ComPtr<ITaskbarList3>::adopt(new RecordedTaskbarList(calls));
                                 },
                             .flash = [&](HWND flashed_window) { flashed.push_back(flashed_window); },
                         });

  // Before the shell made the button, a state is only kept.
  button->show({TaskbarMode::normal, 40});
  EXPECT_TRUE(calls.empty());
  const UINT created = RegisterWindowMessageW(L"TaskbarButtonCreated");
  SendMessageW(handle, created, 0, 0);
  EXPECT_EQ(lists_made, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"value 40/100", "normal"}));

  calls.clear();
  button->show({TaskbarMode::normal, 41});
  button->show({TaskbarMode::paused, 41});
  button->show({TaskbarMode::error, 41, true});
  button->show({TaskbarMode::error, 41, true});  // nothing new: no call, no second flash
  button->show({TaskbarMode::none, 0, true});
  EXPECT_EQ(calls, (std::vector<std::string>{"value 41/100", "normal", "value 41/100", "paused",
                                             "value 41/100", "error", "none"}));
  EXPECT_EQ(flashed, std::vector<HWND>{handle});

  // Explorer restarted: a new button, a new list, the last state again.
  calls.clear();
  SendMessageW(handle, created, 0, 0);
  EXPECT_EQ(lists_made, 2);
  EXPECT_EQ(calls, std::vector<std::string>{"none"});

  // Attention asked again after the window was looked at flashes again.
  button->show({TaskbarMode::none, 0, false});
  button->show({TaskbarMode::none, 0, true});
  EXPECT_EQ(flashed.size(), 2U);
}
