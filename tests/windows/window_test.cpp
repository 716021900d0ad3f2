// The native main window: its inner size, its lower size limit without an
// upper one, its title and icon. Needs a display (Xvfb under Wine).
#include <windows.h>
// windows.h must come first.
#include <gtest/gtest.h>

#include "shell/windows/main_window.h"

using namespace corvane;

namespace {

int dpi() {
  HDC screen = GetDC(nullptr);
  const int value = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return value;
}

shell::win::WindowSettings settings() { return {L"Corvane", 1040, 680, 900, 600}; }

}  // namespace

TEST(MainWindow, OpensAtItsSizeCentredWithMinimumAndNoMaximum) {
  auto window = shell::win::MainWindow::create(settings());
  ASSERT_TRUE(window) << window.error();
  const HWND handle = (*window)->handle();
  EXPECT_TRUE(IsWindowVisible(handle));

  RECT client{};
  GetClientRect(handle, &client);
  EXPECT_EQ(client.right, MulDiv(1040, dpi(), 96));
  EXPECT_EQ(client.bottom, MulDiv(680, dpi(), 96));

  wchar_t title[64];
  GetWindowTextW(handle, title, 64);
  EXPECT_STREQ(title, L"Corvane");
  EXPECT_TRUE(reinterpret_cast<HICON>(GetClassLongPtrW(handle, GCLP_HICON)));

  // Centred on the work area.
  RECT outer{}, work{};
  GetWindowRect(handle, &outer);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_NEAR((outer.left + outer.right) / 2, (work.left + work.right) / 2, 1);
  EXPECT_NEAR((outer.top + outer.bottom) / 2, (work.top + work.bottom) / 2, 1);

  // Shrinking stops at 900 x 600 inner pixels; growing is limited only by
  // what the system allows (the screen), not by the window.
  SetWindowPos(handle, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(handle, &client);
  EXPECT_EQ(client.right, MulDiv(900, dpi(), 96));
  EXPECT_EQ(client.bottom, MulDiv(600, dpi(), 96));
  const int wide = GetSystemMetrics(SM_CXSCREEN) - 10, tall = GetSystemMetrics(SM_CYSCREEN) - 10;
  SetWindowPos(handle, nullptr, 0, 0, wide, tall, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(handle, &outer);
  EXPECT_EQ(outer.right - outer.left, wide);
  EXPECT_EQ(outer.bottom - outer.top, tall);
}

TEST(MainWindow, ClosingEndsTheMessageLoopWithStatusZero) {
  auto window = shell::win::MainWindow::create(settings());
  ASSERT_TRUE(window);
  PostMessageW((*window)->handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(shell::win::MainWindow::run_message_loop(), 0);
}
