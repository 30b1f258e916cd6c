// A 633 x 442 top-level window at screen (100, 50) on the headless display, framed with
// the application's flags, and helpers to drive the mouse and read its pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "../support/program_folder.h"
#include "frame/control_module.h"
#include "frame/frame_state.h"
#include "frame/skin_frame.h"
#include "frame/window_classes.h"
#include "gdiplus/gdiplus_module.h"
#include "platform/display/display.h"
#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/runtime/runtime.h"
#include "platform/win32/input.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/surface.h"
#include "tests/support/near_colour.h"

namespace frame_test {

// Window procedure with no behaviour of its own, shared by the framed window and the pages, so
// what a test sees beyond the Win32 defaults comes from the frame.
inline LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

inline void RegisterChooserLayout() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterLayout({"SkinChooser", 218, 173, 200, 50, nullptr, BorderKind::None, true, RGB(255, 255, 255),
                  "OnChooserCreated", "OnChooserSizeChanged", "OnChooserDestroy"});
  RegisterEventRoutine("OnChooserCreated", OnChooserCreated);
  RegisterEventRoutine("OnChooserSizeChanged", OnChooserSizeChanged);
  RegisterEventRoutine("OnChooserDestroy", OnChooserDestroy);
}

class FrameTest : public ::testing::Test {
 protected:
  static constexpr int kLeft = 100;
  static constexpr int kTop = 50;
  static constexpr int kWidth = 633;
  static constexpr int kHeight = 442;

  // Window classes and the GDI+ module last for the whole process, so they are set up once; the
  // skin and control globals are built afresh for each test. `registered` takes the result of
  // RegisterClassExA, so a failed registration is tried again by the next test.
  void SetUp() override {
    display::UseHeadlessDisplay(1024, 768);
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXA plain{};
      plain.cbSize = sizeof(plain);
      plain.lpfnWndProc = PlainProc;
      plain.lpszClassName = "FrameTestWindow";
      registered = RegisterClassExA(&plain) != 0;
      RegisterWindowClasses();
      InitGdiplusModule();
    }
    RegisterChooserLayout();
    InitSkinFrameGlobals();
    InitControlGlobals();
    window_ = CreateWindowExA(0, "FrameTestWindow", "Tav rel", WS_POPUP | WS_VISIBLE, kLeft, kTop, kWidth, kHeight,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }

  // The chooser and the pages go before the window that frames them. The queue is drained before
  // the globals are freed, so messages still pending are handled while those exist.
  void TearDown() override {
    if (IsWindowLoaded("SkinChooser")) UnloadWindow("SkinChooser");
    for (HWND page : pages_) DestroyWindow(page);
    DestroyWindow(window_);
    Pump();
    FreeSkinFrameGlobals();
    FreeControlGlobals();
  }

  // The four flags are maximize, minimize, help and menu, so by default slots 1 to 3 hold close,
  // minimize and menu, and slots 4 and 5 stay empty.
  void Attach(OptionalArg<int> skin = 5, OptionalArg<COLORREF> colour = {}, bool resizable = false) {
    frame_.Attach(window_, "", kWidth, kHeight, false, true, false, true, resizable, skin, colour);
    Pump();
  }

  // Makes a page window, remembers it for TearDown and adds it to the frame as the next tab, with
  // no click handler.
  HWND AddPage(const Text& caption) {
    HWND page = CreateWindowExA(0, "FrameTestWindow", caption.c_str(), WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
    pages_.push_back(page);
    frame_.AddPage(caption, ByteSet(), page, {});
    return page;
  }

  // Destroying the last runtime window (the chooser, here) asks the loop to quit; the test
  // window is not one of the runtime's, so the request is dropped.
  static void Pump() {
    // Three passes let messages posted while handling one pass be handled in the next. WM_QUIT is
    // taken out first each time.
    for (int pass = 0; pass < 3; ++pass) {
      MSG quit;
      while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
      }
      win32::ProcessPendingMessagesOnce();
    }
  }

  // Client points of the frame, wherever it is now.
  POINT Screen(int x, int y) {
    POINT at{x, y};
    ClientToScreen(window_, &at);
    return at;
  }
  void Move(int x, int y) {
    POINT at = Screen(x, y);
    win32::InjectMouse(win32::MouseAction::move, at.x, at.y);
    Pump();
  }
  // Moves first, so the frame has seen the pointer at the point before the button goes down.
  void Press(int x, int y) {
    Move(x, y);
    POINT at = Screen(x, y);
    win32::InjectMouse(win32::MouseAction::down, at.x, at.y);
    Pump();
  }
  // Sends no move of its own: a release away from the press reaches the frame without any hover
  // there first.
  void Release(int x, int y) {
    POINT at = Screen(x, y);
    win32::InjectMouse(win32::MouseAction::up, at.x, at.y);
    Pump();
  }
  void Click(int x, int y) {
    Press(x, y);
    Release(x, y);
  }

  // A click at a client point of the open skin chooser.
  static void ClickChooser(int x, int y) {
    POINT at{x, y};
    ClientToScreen(WindowHandle("SkinChooser"), &at);
    win32::InjectMouse(win32::MouseAction::move, at.x, at.y);
    win32::InjectMouse(win32::MouseAction::down, at.x, at.y);
    win32::InjectMouse(win32::MouseAction::up, at.x, at.y);
    Pump();
  }

  COLORREF Pixel(int x, int y) { return display::CaptureWindowPixel(window_, x, y); }

  static bool Near(COLORREF a, COLORREF b, int tolerance = 12) { return testing_support::Near(a, b, tolerance, 3); }

  // Attach and SaveSkin read and write Config.ini: each test has its own.
  test_support::OwnProgramFolder program_folder_;
  // Declared after the folder, so it is destroyed while the folder still exists.
  SkinFrame frame_;
  HWND window_ = nullptr;
  std::vector<HWND> pages_;
};

}  // namespace frame_test
