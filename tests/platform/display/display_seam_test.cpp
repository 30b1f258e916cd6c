/*
 * Checks which window events reach the display. RecordingDisplay writes each one as text into a
 * log, and the test takes a top-level window and a child through creation, moving, minimising,
 * reparenting and destruction before comparing the whole log, order included.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/headless_display.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32.h"

namespace {

// Writes down what the window system tells the display.
class RecordingDisplay : public display::HeadlessDisplay {
 public:
  // The log is borrowed, so it must outlive this display.
  explicit RecordingDisplay(std::vector<std::string>* log) : HeadlessDisplay(640, 480), log_(log) {}
  void WindowCreated(HWND) override { log_->push_back("created"); }
  void WindowDestroyed(HWND) override { log_->push_back("destroyed"); }
  void WindowShown(HWND, bool visible) override { log_->push_back(visible ? "shown" : "hidden"); }
  void WindowMoved(HWND, const RECT& r) override {
    log_->push_back("moved " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                    std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
  }
  void WindowStateChanged(HWND, display::ShowState state) override {
    log_->push_back(state == display::ShowState::minimized ? "minimized" : "restored");
  }
  // Paints set a flag and stay out of the log, so their number and timing do not affect the
  // comparison.
  void PixelsChanged(HWND, const RECT&) override { changed_ = true; }
  bool changed_ = false;

 private:
  std::vector<std::string>* log_;
};

}  // namespace

TEST(DisplaySeam, TopLevelWindowsAreReportedAndChildrenAreNot) {
  std::vector<std::string> log;
  auto owned = std::make_unique<RecordingDisplay>(&log);
  // Taken before ownership moves to the display module, since the unique pointer is empty
  // afterwards.
  RecordingDisplay* recording = owned.get();
  display::ReplaceDisplay(std::move(owned));
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  // A class background given as a system colour is its index plus one, which keeps index 0 apart
  // from a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "SeamWindow";
  RegisterClassExA(&wc);
  HWND top = CreateWindowExA(0, "SeamWindow", "", WS_POPUP, 10, 20, 100, 50, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExA(0, "SeamWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
  ShowWindow(top, SW_SHOW);
  win32::ProcessPendingMessagesOnce();
  EXPECT_TRUE(recording->changed_) << "the first paint reaches the display";
  MoveWindow(top, 30, 40, 120, 60, TRUE);
  ShowWindow(top, SW_MINIMIZE);
  SetParent(child, nullptr);   // a child that becomes top-level gets a display window
  DestroyWindow(child);
  DestroyWindow(top);
  // The visible child adds nothing until it loses its parent; then it is created, placed at 0,0
  // and shown in one go. The two last entries are the child and then the top window.
  EXPECT_EQ(log, (std::vector<std::string>{"created", "shown", "moved 30,40 120x60", "minimized", "created",
                                           "moved 0,0 10x10", "shown", "destroyed", "destroyed"}));
  // The log is a local variable, so the recorder must be replaced before the test returns.
  display::UseHeadlessDisplay(1024, 768);
}
