// A top-level host window on the headless display that records what its controls tell it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/display/display.h"
#include "platform/win32/input.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/surface.h"

namespace controls_test {

// One recorded message. HostProc fills it by position, so the order of the fields matters; those a
// message does not supply keep their defaults, such as -1 for an item.
struct Heard {
  UINT message = 0;
  WORD id = 0;
  WORD code = 0;  // WM_COMMAND notification code
  HWND from = nullptr;
  UINT notify_code = 0;  // WM_NOTIFY
  int item = -1;
  int sub_item = -1;
  UINT new_state = 0;
  UINT old_state = 0;
};

// A static inside an inline function gives all test files in the program the same log. It outlives
// each test, so the fixture empties it before and after.
inline std::vector<Heard>& HeardLog() {
  static std::vector<Heard> log;
  return log;
}

inline LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) {
    HeardLog().push_back({WM_COMMAND, LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam)});
    return 0;
  }
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    // The zero fills the WM_COMMAND code; the notification's own code goes to notify_code.
    Heard heard{WM_NOTIFY, static_cast<WORD>(header->idFrom), 0, header->hwndFrom, header->code};
    const UINT code = header->code;
    // Only these codes are read as NMLISTVIEW. List view clicks carry NMITEMACTIVATE, which begins
    // with the same fields, while other notifications may be no longer than the NMHDR.
    if (code == LVN_ITEMCHANGED || code == LVN_COLUMNCLICK || code == NM_CLICK || code == NM_DBLCLK) {
      const auto* list = reinterpret_cast<const NMLISTVIEW*>(lparam);
      heard.item = list->iItem;
      heard.sub_item = list->iSubItem;
      heard.new_state = list->uNewState;
      heard.old_state = list->uOldState;
    }
    HeardLog().push_back(heard);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// Gives each test its own host window on the headless display. Tests create controls with Make,
// feed them input, and then read the log or the pixels, whose helpers run pending messages first.
class ControlsTest : public ::testing::Test {
 protected:
  static constexpr int kHostLeft = 40;
  static constexpr int kHostTop = 30;

  void SetUp() override {
    display::UseHeadlessDisplay(1024, 768);
    // A window class lasts for the whole process and cannot be registered twice under one name,
    // hence the static flag. It is set from the result, so a failed attempt is repeated by the
    // next test.
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXA host{};
      host.cbSize = sizeof(host);
      host.lpfnWndProc = HostProc;
      host.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
      host.lpszClassName = "ControlsTestHost";
      registered = RegisterClassExA(&host) != 0;
    }
    // A popup without border or caption has its client area start at the window's corner, so
    // client points can be used directly as positions in the captured window.
    host_ = CreateWindowExA(0, "ControlsTestHost", "host", WS_POPUP | WS_VISIBLE, kHostLeft, kHostTop, 640, 400,
                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
    HeardLog().clear();
  }

  void TearDown() override {
    DestroyWindow(host_);
    // Runs what destruction left queued while the log may still fill, so that the clear after it
    // leaves nothing for the next test.
    Pump();
    HeardLog().clear();
  }

  HWND Make(LPCSTR class_name, const std::string& text, DWORD style, int x, int y, int w, int h, int id,
            HWND parent = nullptr, DWORD ex_style = 0) {
    // For a child window the menu parameter carries the control id. With no parent given, the
    // control sits directly on the host.
    HWND window = CreateWindowExA(ex_style, class_name, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                                  parent ? parent : host_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  nullptr, nullptr);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_NE(window, nullptr) << class_name;
    return window;
  }

  static void Pump() {
    // Handling a message can queue another, which a later pass picks up. The fixed count means a
    // window that keeps posting cannot hold the test here.
    for (int pass = 0; pass < 3; ++pass) win32::ProcessPendingMessagesOnce();
  }

  static std::string TextOf(HWND window) {
    const int length = static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    // The size passed includes the terminator and the count returned does not: for "abc" the
    // buffer is 4 bytes, 3 are copied, and the resize drops the spare one.
    const int copied = static_cast<int>(SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    text.resize(static_cast<std::size_t>(copied));
    return text;
  }

  static void Type(HWND window, const std::string& bytes) {
    // Going through unsigned char keeps bytes above 0x7F from being sign-extended. A GBK character
    // arrives as two messages, lead byte first.
    for (unsigned char byte : bytes) SendMessageA(window, WM_CHAR, byte, 1);
  }

  // A left click at a point of a control's client area, through the display's input path.
  void Click(HWND control, int x, int y) { Drag(control, {x, y}, {x, y}); }

  // Press at one client point, move to another and release there.
  void Drag(HWND control, POINT from, POINT to) {
    ClientToScreen(control, &from);
    ClientToScreen(control, &to);
    win32::InjectMouse(win32::MouseAction::move, from.x, from.y);
    win32::InjectMouse(win32::MouseAction::down, from.x, from.y);
    // Lets the control handle the press before the pointer moves on.
    Pump();
    win32::InjectMouse(win32::MouseAction::move, to.x, to.y);
    win32::InjectMouse(win32::MouseAction::up, to.x, to.y);
    Pump();
  }

  // The colour of a control's client pixel as shown on the host.
  COLORREF PixelOf(HWND control, int x, int y) {
    Pump();
    POINT point = {x, y};
    // Maps through however many parents lie between, so it also works for a control inside a group
    // box.
    MapWindowPoints(control, host_, &point, 1);
    return display::CaptureWindowPixel(host_, point.x, point.y);
  }

  static bool IsDark(COLORREF colour) { return GetRValue(colour) + GetGValue(colour) + GetBValue(colour) < 3 * 110; }

  // How many dark pixels lie in the rectangle of a control's client area.
  int DarkPixels(HWND control, const RECT& rect) {
    Pump();
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    // The -1 makes a failed capture fail the tests that expect exactly zero dark pixels.
    if (!display::CaptureWindowPixels(host_, &pixels, &width, &height)) return -1;
    POINT origin = {0, 0};
    MapWindowPoints(control, host_, &origin, 1);
    int dark = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        const int host_x = origin.x + x;
        const int host_y = origin.y + y;
        // Parts of the rectangle beyond the host are skipped; without this the index below could
        // leave the buffer.
        if (host_x < 0 || host_y < 0 || host_x >= width || host_y >= height) continue;
        const uint32_t argb = pixels[static_cast<std::size_t>(host_y) * width + host_x];
        // Same threshold as IsDark, a channel average below 110, with the alpha byte left out.
        const int sum = ((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF);
        dark += sum < 3 * 110 ? 1 : 0;
      }
    }
    return dark;
  }

  // The message has to be checked too: BN_CLICKED is 0, which is also the code stored for every
  // WM_NOTIFY entry.
  static std::vector<Heard> CommandsWithCode(WORD code) {
    std::vector<Heard> found;
    for (const Heard& heard : HeardLog())
      if (heard.message == WM_COMMAND && heard.code == code) found.push_back(heard);
    return found;
  }

  static std::vector<Heard> Notifications(UINT code) {
    std::vector<Heard> found;
    for (const Heard& heard : HeardLog())
      if (heard.message == WM_NOTIFY && heard.notify_code == code) found.push_back(heard);
    return found;
  }

  HWND host_ = nullptr;
};

}  // namespace controls_test
