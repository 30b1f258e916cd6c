// The title-bar buttons' actions, the bottom resize edge and Refresh, on a framed window.
#include <gtest/gtest.h>

#include "frame_fixture.h"

namespace frame_test {
namespace {

int handler_runs = 0;
void CountRun() { ++handler_runs; }

// Centre of title-button slot 2 to 5 of the 633-pixel frame, right to left after close.
POINT SlotCentre(int slot) { return {633 - 73 - 25 * (slot - 2) + 12, 12}; }

struct HandlerCase {
  const char* button;
  void (SkinFrame::*set_handler)(ButtonHandler);
  int slot;
};

TEST_F(FrameTest, MenuHelpAndMinimizeRunTheirHandlersAndMinimizeMakesTheWindowIconic) {
  // Close, then minimize, menu and help in their fixed order.
  frame_.Attach(window_, "", kWidth, kHeight, false, true, true, true, false, 5, {});
  Pump();
  const HandlerCase cases[] = {
      {"menu", &SkinFrame::SetMenuHandler, 3},
      {"help", &SkinFrame::SetHelpHandler, 4},
      {"minimize", &SkinFrame::SetMinimizeHandler, 2},  // last: the window is iconic after it
  };
  for (const HandlerCase& c : cases) {
    (frame_.*c.set_handler)(CountRun);
    handler_runs = 0;
    const POINT centre = SlotCentre(c.slot);
    Click(centre.x, centre.y);
    EXPECT_EQ(handler_runs, 1) << c.button;
    EXPECT_EQ(IsIconic(window_) != FALSE, std::string(c.button) == "minimize") << c.button;
  }
}

struct BottomEdgeCase {
  bool resizable;
  int height_after;
};

TEST_F(FrameTest, TheBottomEdgeResizesOnlyAResizableFrame) {
  const BottomEdgeCase cases[] = {{true, kHeight + 40}, {false, kHeight}};
  for (const BottomEdgeCase& c : cases) {
    SetWindowPos(window_, nullptr, kLeft, kTop, kWidth, kHeight, SWP_NOZORDER);
    Attach(5, {}, c.resizable);
    Move(300, kHeight - 3);
    if (c.resizable) {
      EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZENS));
    }
    Press(300, kHeight - 3);
    Move(300, kHeight + 37);
    Release(300, kHeight + 37);
    RECT rect{};
    GetWindowRect(window_, &rect);
    EXPECT_EQ(rect.bottom - rect.top, c.height_after) << c.resizable;
    EXPECT_EQ(rect.right - rect.left, kWidth) << c.resizable;
    EXPECT_EQ(rect.top, kTop) << c.resizable << ": a press in the zone never moves the window";
  }
}

TEST_F(FrameTest, RefreshRepaintsWhatWasDrawnOver) {
  Attach();
  const COLORREF header = Pixel(560, 60);
  HDC dc = GetDC(window_);
  RECT smudge{0, 0, kWidth, kHeight};
  FillRect(dc, &smudge, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(window_, dc);
  ASSERT_EQ(Pixel(560, 60), RGB(0, 0, 0));
  frame_.Refresh();
  Pump();
  EXPECT_EQ(Pixel(560, 60), header);
  EXPECT_NE(Pixel(300, 430), RGB(0, 0, 0));
}

}  // namespace
}  // namespace frame_test
