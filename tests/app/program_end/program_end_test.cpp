// The program's end, in a program started inside the test: the close button ends it with
// exit code 0, and the program-end routine releases what the three modules' initialisers
// made, once however often the end is reached.
#include <gtest/gtest.h>

#include "../during_requests/started_program.h"
#include "app/globals.h"
#include "frame/control_module.h"
#include "frame/frame_state.h"
#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/win32/input.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/surface.h"

namespace {

int close_handler_runs = 0;
void CountClose() { ++close_handler_runs; }

void ClickAt(POINT client) {
  POINT screen = client;
  ClientToScreen(WindowHandle("MainWindow"), &screen);
  for (win32::MouseAction action : {win32::MouseAction::move, win32::MouseAction::down, win32::MouseAction::up}) {
    win32::InjectMouse(action, screen.x, screen.y);
    win32::ProcessPendingMessagesOnce();
  }
}

// First in this file: the program ends here, and the test below runs the end routine.
TEST(ProgramEnd, TheCloseButtonRunsItsHandlerThenEndsWithExitCodeZero) {
  during_requests::StartProgramOnce();
  Frame->SetCloseHandler(CountClose);
  ClickAt(CloseButtonCentre());
  EXPECT_EQ(close_handler_runs, 1);
  EXPECT_TRUE(ProgramEnded());
  EXPECT_EQ(runtime::ExitCode(), 0);
}

TEST(ProgramEnd, TheEndRoutineReleasesEveryModulesGlobalsOnce) {
  during_requests::StartProgramOnce();
  ASSERT_NE(Frame, nullptr);
  ASSERT_NE(SkinFrameState, nullptr);
  ASSERT_NE(ControlRecords, nullptr);
  const int gdi_before = win32::LiveGdiObjectCount();
  const int gdiplus_before = gdiplus::LiveGdiplusObjectCount();

  RunProgramEndRoutine();
  EXPECT_EQ(Frame, nullptr);
  EXPECT_EQ(AreaWords, nullptr);
  EXPECT_EQ(AreaCodeDocument, nullptr);
  EXPECT_EQ(TimetableDocument, nullptr);
  EXPECT_EQ(IdReplyPattern, nullptr);
  EXPECT_EQ(IdReplyMatches, nullptr);
  EXPECT_EQ(BaseClassProcs, nullptr);
  EXPECT_EQ(WindowColours, nullptr);
  EXPECT_EQ(SkinFrameState, nullptr);
  EXPECT_EQ(ControlRecords, nullptr);
  EXPECT_EQ(StaticButtonHandles, nullptr);
  EXPECT_EQ(HookedParents, nullptr);
  EXPECT_LT(gdiplus::LiveGdiplusObjectCount(), gdiplus_before) << "the frame's pictures and buffer";
  EXPECT_LT(win32::LiveGdiObjectCount(), gdi_before) << "the frame buffer's DC and the controls' brushes";

  // A second end (the close button's, then the loop's) runs nothing again: a global made
  // anew in between is left alone.
  Frame = std::make_unique<SkinFrame>();
  RunProgramEndRoutine();
  EXPECT_NE(Frame, nullptr);
  Frame.reset();
}

}  // namespace
