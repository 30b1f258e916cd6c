/*
 * Checks how static controls paint their text and report clicks. Each test creates labels through
 * the shared fixture, then counts dark pixels in a chosen band or reads the commands the parent
 * received.
 */
#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "platform/runtime/gbk.h"

namespace controls_test {
namespace {

class StaticTest : public ControlsTest {};

TEST_F(StaticTest, TextLeavesDarkPixelsOnTheButtonFace) {
  HWND label = Make(WC_STATICA, GBK("请输入手机号码:"), SS_LEFT, 8, 10, 120, 16, 1);
  EXPECT_GT(DarkPixels(label, {0, 0, 120, 16}), 20);
  // The bottom right corner lies clear of the text and shows the background.
  EXPECT_EQ(PixelOf(label, 119, 15), GetSysColor(COLOR_BTNFACE));
}

TEST_F(StaticTest, WrapsWordsUnlessSingleLine) {
  const std::string text = GBK("一二三四五六七八九十一二三四五六");
  HWND wrapping = Make(WC_STATICA, text, SS_LEFT, 8, 40, 80, 60, 2);
  HWND single = Make(WC_STATICA, text, SS_LEFTNOWORDWRAP, 100, 40, 80, 60, 3);
  // Below y 20 there is only what wrapped on to further lines, so the single-line label must leave
  // that band bare.
  EXPECT_GT(DarkPixels(wrapping, {0, 20, 80, 60}), 10);
  EXPECT_EQ(DarkPixels(single, {0, 20, 80, 60}), 0);
}

TEST_F(StaticTest, CrLfStartsANewLine) {
  HWND label = Make(WC_STATICA, "A\r\n\r\nB", SS_LEFTNOWORDWRAP, 8, 120, 100, 60, 4);
  const int line_band = 16;
  EXPECT_GT(DarkPixels(label, {0, 0, 100, line_band}), 0);
  // The empty line between the two breaks keeps its height, so B is found from y 32 (16 * 2) down.
  EXPECT_GT(DarkPixels(label, {0, line_band * 2, 100, 60}), 0);
}

TEST_F(StaticTest, NotifyStyleReportsClicks) {
  HWND plain = Make(WC_STATICA, "plain", SS_LEFT, 8, 200, 80, 20, 5);
  HWND notifying = Make(WC_STATICA, "button", SS_RIGHT | SS_NOTIFY, 100, 200, 80, 20, 6);
  Click(plain, 10, 10);
  Click(notifying, 10, 10);
  // Both labels were clicked, but only the one with SS_NOTIFY reports it.
  const auto clicks = CommandsWithCode(STN_CLICKED);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].from, notifying);
}

}  // namespace
}  // namespace controls_test
