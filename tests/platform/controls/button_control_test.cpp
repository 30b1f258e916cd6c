/*
 * Drives push buttons and group boxes through mouse, keyboard and paint, and checks what reaches
 * the host window. Clicks are read back from the shared log that HostProc fills with WM_COMMAND;
 * colours are read from captured pixels. Two tests nest a control inside a group box, where the
 * group is the direct parent and has to hand messages on to the host.
 */
#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "platform/runtime/gbk.h"

namespace controls_test {
namespace {

class ButtonTest : public ControlsTest {};

TEST_F(ButtonTest, ClickInsideAGroupBoxReachesThePage) {
  HWND group = Make(WC_BUTTONA, GBK("查询结果"), BS_GROUPBOX, 8, 40, 300, 200, 5);
  HWND button = Make(WC_BUTTONA, GBK("查询"), BS_PUSHBUTTON | WS_TABSTOP, 20, 30, 60, 24, 12, group);
  // The middle of the 60 by 24 button, in its own client coordinates. The host logs one command
  // with id 12 and the button as sender, not the group's id 5.
  Click(button, 30, 12);
  const auto clicks = CommandsWithCode(BN_CLICKED);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].id, 12);
  EXPECT_EQ(clicks[0].from, button);
}

TEST_F(ButtonTest, WhatCountsAsAClick) {
  struct Case {
    const char* name;
    bool enabled;
    bool release_inside;
    std::size_t clicks;
  };
  const std::vector<Case> cases = {
      {"press and release inside", true, true, 1},
      {"released outside", true, false, 0},
      {"disabled", false, true, 0},
  };
  for (const Case& c : cases) {
    // The log is shared by all rounds, so an earlier click would be counted again without this.
    HeardLog().clear();
    HWND button = Make(WC_BUTTONA, "OK", BS_PUSHBUTTON, 100, 100, 60, 24, 3);
    EnableWindow(button, c.enabled);
    // The point 100, 50 lies beyond the 60 by 24 button, so the release falls outside it.
    Drag(button, {30, 12}, c.release_inside ? POINT{30, 12} : POINT{100, 50});
    EXPECT_EQ(CommandsWithCode(BN_CLICKED).size(), c.clicks) << c.name;
    DestroyWindow(button);
  }
}

TEST_F(ButtonTest, SpaceAndEnterClickAFocusedButton) {
  HWND button = Make(WC_BUTTONA, "OK", BS_DEFPUSHBUTTON, 100, 100, 60, 24, 4);
  SetFocus(button);
  SendMessageA(button, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(CommandsWithCode(BN_CLICKED).empty());  // not until the key comes up
  SendMessageA(button, WM_KEYUP, VK_SPACE, 0);
  // Space clicks when the key is released, Enter already when it goes down, so one click of each
  // makes two.
  SendMessageA(button, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(CommandsWithCode(BN_CLICKED).size(), 2u);
}

TEST_F(ButtonTest, GroupBoxPassesColourRequestsUp) {
  // Static because a member function of a local class cannot use the enclosing function's
  // automatic variables.
  static HBRUSH page_brush = CreateSolidBrush(RGB(0, 0, 200));
  struct Page {
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
      if (message == WM_CTLCOLORSTATIC) {
        SetTextColor(reinterpret_cast<HDC>(wparam), RGB(255, 255, 0));
        return reinterpret_cast<LRESULT>(page_brush);
      }
      return HostProc(window, message, wparam, lparam);
    }
  };
  SetWindowLongPtrA(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Page::Proc));
  HWND group = Make(WC_BUTTONA, "G", BS_GROUPBOX, 8, 8, 200, 100, 5);
  HWND label = Make(WC_STATICA, "", SS_LEFT, 10, 30, 80, 20, 6, group);
  // The label has no text yet, so this pixel shows only the brush returned by the page.
  EXPECT_EQ(PixelOf(label, 40, 10), RGB(0, 0, 200));
  // The page's text colour is honoured too: a yellow caption on blue leaves bright pixels.
  SetWindowTextA(label, "MMMM");
  int yellowish = 0;
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 16; ++y) {
      const COLORREF pixel = PixelOf(label, x, y);
      // Counts pixels close to full yellow. A half blend of text and page, about 128, 128, 100,
      // fails the test, and so does the plain blue.
      yellowish += GetRValue(pixel) > 150 && GetGValue(pixel) > 150 && GetBValue(pixel) < 100;
    }
  EXPECT_GT(yellowish, 5);
  SetWindowLongPtrA(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostProc));
}

}  // namespace
}  // namespace controls_test
