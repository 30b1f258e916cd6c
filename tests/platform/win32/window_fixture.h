// A headless screen and a recording window class for the window-system tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/surface.h"
#include "platform/win32/win32.h"

namespace wintest {

// One message as RecordingProc received it. The handle may already be stale when a test reads it,
// so it serves for comparison.
struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
};

// One log for the whole process, shared by the window procedure and the tests; SetUp empties it.
inline std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}

// Records before forwarding, so messages that DefWindowProcA sends in turn stand after the one
// that caused them.
inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Log().push_back(Seen{hwnd, msg, wparam, lparam});
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// Without a window, counts the message for all windows.
inline int CountOf(UINT msg, HWND hwnd = nullptr) {
  int n = 0;
  for (const Seen& s : Log())
    if (s.msg == msg && (!hwnd || s.hwnd == hwnd)) ++n;
  return n;
}

inline std::vector<HWND> OrderOf(UINT msg) {
  std::vector<HWND> order;
  for (const Seen& s : Log())
    if (s.msg == msg) order.push_back(s.hwnd);
  return order;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display::UseHeadlessDisplay(800, 600);
    // The class outlives a single test, and registering its name again would return 0 and fail the
    // assertion.
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXA wc{};
      wc.cbSize = sizeof wc;
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = RecordingProc;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      wc.lpszClassName = "TestWindow";
      wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
      ASSERT_NE(RegisterClassExA(&wc), 0);
      registered = true;
    }
    Log().clear();
    // Taken after the class is registered, so TearDown compares only what the test itself created.
    start_objects_ = win32::LiveGdiObjectCount();
  }
  void TearDown() override {
    // A test may have destroyed its window already, and a failed creation leaves a null handle
    // here; IsWindow skips both.
    for (HWND hwnd : made_)
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
    win32::ProcessPendingMessagesOnce();
    EXPECT_EQ(win32::LiveGdiObjectCount(), start_objects_) << "GDI objects leaked";
  }

  HWND Top(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE) {
    HWND hwnd = CreateWindowExA(0, "TestWindow", "top", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    made_.push_back(hwnd);
    return hwnd;
  }
  // Not kept in made_, because destroying the parent destroys its children too. For a child window
  // the menu argument carries the control id.
  HWND Child(HWND parent, int x, int y, int w, int h, DWORD extra = 0, int id = 0) {
    return CreateWindowExA(0, "TestWindow", "child", WS_CHILD | WS_VISIBLE | extra, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  static COLORREF Pixel(HWND top, int x, int y) { return display::CaptureWindowPixel(top, x, y); }

  std::vector<HWND> made_;
  int start_objects_ = 0;
};

}  // namespace wintest
