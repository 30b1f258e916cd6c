// One contract for both displays: whatever order the window system tells a display about
// showing, moving, hiding and shaping a top-level window, the window ends up shown where and
// as the window system has it. The headless display is asked what it shows; the SDL display
// is looked at on an X server of the test's own.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../platform/display/blue_window.h"
#include "platform/display/display.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32.h"
#include "x_server.h"

namespace {

using x_test::WaitUntil;

constexpr std::uint32_t kBlue = 0x0000FF;  // what the test windows paint, as the screen shows it

HWND Window(const std::string& title, const RECT& r, bool visible) {
  return display_test::BlueWindow(title, r.left, r.top, r.right - r.left, r.bottom - r.top, visible);
}

// What a person sees of a window: whether, where, whether its centre shows its picture, and
// whether its top-left corner is cut away by its shape.
struct Seen {
  bool visible = false;
  RECT rect{};
  bool centre_painted = false;
  bool corner_cut = false;
};

enum class Kind { headless, sdl };

struct Step {
  enum { show, hide, move, round_region, minimize, restore } what;
  RECT rect{};
};

struct ContractCase {
  const char* name;
  RECT start;
  bool start_visible;
  std::vector<Step> steps;
  bool visible;
  RECT rect;
  bool shaped;
};

class DisplayContract : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::headless) {
      display::UseHeadlessDisplay(1024, 768);
      return;
    }
    if (!Server().display()) GTEST_SKIP() << "no Xvfb with XTEST to start";
    setenv("DISPLAY", x_.name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    std::string why;
    ASSERT_TRUE(display::UseSdlDisplay(&why)) << why;
  }
  void TearDown() override { display::UseHeadlessDisplay(1024, 768); }

  Seen Look(HWND hwnd, const std::string& title) {
    Seen seen;
    if (GetParam() == Kind::headless) {
      if (!display::CurrentDisplay().ShownWindow(hwnd, &seen.rect, &seen.visible)) return seen;
      std::vector<uint32_t> pixels;
      int w = 0, h = 0;
      if (!display::CaptureWindowPixels(hwnd, &pixels, &w, &h) || w == 0 || h == 0) return seen;
      seen.centre_painted = (pixels[static_cast<std::size_t>(h / 2) * w + w / 2] & 0xFFFFFF) == kBlue;
      seen.corner_cut = (pixels[0] & 0xFFFFFF) != kBlue;
      return seen;
    }
    const x_test::XWindow shown = x_.Named(title);
    seen.visible = shown.viewable;
    seen.rect = RECT{shown.x, shown.y, shown.x + shown.width, shown.y + shown.height};
    if (!seen.visible) return seen;
    seen.centre_painted = x_.PixelAt(shown.x + shown.width / 2, shown.y + shown.height / 2) == kBlue;
    seen.corner_cut = x_.PixelAt(shown.x, shown.y) != kBlue;
    return seen;
  }

  // Runs the program's loop until the display shows what `wanted` asks for.
  bool Settles(HWND hwnd, const std::string& title, const std::function<bool(const Seen&)>& wanted) {
    return WaitUntil([&] {
      win32::RunMessagesFor(20);
      return wanted(Look(hwnd, title));
    });
  }

  // SDL keeps its connection for the rest of the process, so the server lives as long.
  static x_test::XServer& Server() {
    static x_test::XServer server;
    static const bool started = server.Start(1024, 768);
    (void)started;
    return server;
  }

  x_test::XServer& x_ = Server();
};

TEST_P(DisplayContract, AWindowEndsWhereAndAsTheWindowSystemHasItWhateverTheOrderOfCalls) {
  const ContractCase cases[] = {
      {"move before the first show", {10, 20, 110, 80}, false,
       {{Step::move, {200, 150, 300, 210}}, {Step::show}}, true, {200, 150, 300, 210}, false},
      {"region before the first show", {10, 20, 110, 80}, false,
       {{Step::round_region}, {Step::move, {300, 100, 400, 160}}, {Step::show}}, true, {300, 100, 400, 160}, true},
      {"region after the show", {40, 40, 140, 100}, true,
       {{Step::round_region}, {Step::move, {120, 220, 220, 280}}}, true, {120, 220, 220, 280}, true},
      {"resized with a region", {40, 40, 140, 100}, true,
       {{Step::round_region}, {Step::move, {50, 300, 210, 390}}}, true, {50, 300, 210, 390}, true},
      {"shown, hidden, moved, shown", {70, 80, 170, 140}, true,
       {{Step::hide}, {Step::move, {90, 400, 190, 460}}, {Step::show}}, true, {90, 400, 190, 460}, false},
      {"hidden after the show", {70, 80, 170, 140}, true, {{Step::hide}}, false, {70, 80, 170, 140}, false},
      {"minimized", {70, 80, 170, 140}, true, {{Step::minimize}}, false, {70, 80, 170, 140}, false},
      {"minimized and restored", {70, 80, 170, 140}, true,
       {{Step::minimize}, {Step::restore}}, true, {70, 80, 170, 140}, false},
      {"minimized, hidden, shown", {70, 80, 170, 140}, true,
       {{Step::minimize}, {Step::hide}, {Step::show}}, false, {70, 80, 170, 140}, false},
      {"minimized, moved, restored", {70, 80, 170, 140}, true,
       {{Step::minimize}, {Step::move, {300, 200, 400, 260}}, {Step::restore}}, true, {300, 200, 400, 260}, false},
  };
  int number = 0;
  for (const ContractCase& c : cases) {
    const std::string title = "contract " + std::to_string(++number);
    HWND hwnd = Window(title, c.start, c.start_visible);
    ASSERT_NE(hwnd, nullptr);
    for (const Step& step : c.steps) {
      const RECT& r = step.rect;
      if (step.what == Step::show) ShowWindow(hwnd, SW_SHOW);
      if (step.what == Step::hide) ShowWindow(hwnd, SW_HIDE);
      if (step.what == Step::move) MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      if (step.what == Step::minimize) ShowWindow(hwnd, SW_MINIMIZE);
      if (step.what == Step::restore) ShowWindow(hwnd, SW_RESTORE);
      if (step.what == Step::round_region) SetWindowRgn(hwnd, CreateRoundRectRgn(0, 0, 101, 61, 30, 30), TRUE);
    }
    const bool settled = Settles(hwnd, title, [&](const Seen& seen) {
      if (seen.visible != c.visible) return false;
      if (!c.visible) return true;
      return EqualRect(&seen.rect, &c.rect) && seen.centre_painted && seen.corner_cut == c.shaped;
    });
    const Seen seen = Look(hwnd, title);
    EXPECT_TRUE(settled) << c.name << ": visible " << seen.visible << " at " << seen.rect.left << "," << seen.rect.top
                         << " " << seen.rect.right - seen.rect.left << "x" << seen.rect.bottom - seen.rect.top
                         << " painted " << seen.centre_painted << " corner cut " << seen.corner_cut;
    DestroyWindow(hwnd);
    win32::RunMessagesFor(20);
  }
}

// An idle loop sleeps on the display's connection and on the posts of other threads (page
// loaders): such a post ends the sleep at once, with no timer or input to come by.
TEST_P(DisplayContract, APostFromAnotherThreadWakesTheSleepingLoop) {
  HWND hwnd = Window("sleeper", RECT{10, 10, 110, 70}, true);
  ASSERT_TRUE(Settles(hwnd, "sleeper", [](const Seen& seen) { return seen.visible && seen.centre_painted; }));
  std::mutex lock;
  std::condition_variable done;
  bool received = false;
  std::atomic<bool> rescued{false};
  // A lost wake-up would leave the loop asleep for good: the rescue interrupts the sleep with
  // a signal (no post, which would wake it the same way) and tells.
  signal(SIGUSR2, [](int) {});
  const pthread_t gui = pthread_self();
  std::thread rescue([&] {
    std::unique_lock<std::mutex> hold(lock);
    if (done.wait_for(hold, std::chrono::seconds(20), [&] { return received; })) return;
    rescued = true;
    while (!done.wait_for(hold, std::chrono::milliseconds(100), [&] { return received; })) pthread_kill(gui, SIGUSR2);
  });
  std::thread loader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // most likely asleep by then
    PostMessageA(hwnd, WM_APP + 1, 0, 0);
  });
  MSG msg{};
  while (GetMessageA(&msg, nullptr, 0, 0) > 0 && msg.message != WM_APP + 1) DispatchMessageA(&msg);
  {
    std::lock_guard<std::mutex> hold(lock);
    received = true;
  }
  done.notify_all();
  loader.join();
  rescue.join();
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 1));
  EXPECT_FALSE(rescued) << "the post did not wake the loop";
  DestroyWindow(hwnd);
  win32::RunMessagesFor(20);
}

// A window manager may move a window on its own (no one moves a headless one); the window
// system follows, and the mouse lands on the client point that is under it.
class WindowManagerMoves : public DisplayContract {};

TEST_P(WindowManagerMoves, AMoveTheWindowManagerMakesIsFollowedAndInputLandsWhereTheWindowIs) {
  HWND hwnd = Window("managed", RECT{100, 100, 260, 200}, true);
  ASSERT_TRUE(Settles(hwnd, "managed", [](const Seen& seen) { return seen.visible && seen.centre_painted; }));
  const x_test::XWindow shown = x_.Named("managed");
  XMoveWindow(x_.display(), shown.id, 402, 329);  // as a decorating manager puts a window inside its frame
  XSync(x_.display(), False);
  ASSERT_TRUE(WaitUntil([&] {
    win32::RunMessagesFor(20);
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r.left == 402 && r.top == 329;
  })) << "the window system keeps the old place";
  display_test::LastPress() = POINT{-1, -1};
  x_.Click(402 + 30, 329 + 20);
  ASSERT_TRUE(WaitUntil([&] {
    win32::RunMessagesFor(20);
    return display_test::LastPress().x >= 0;
  }));
  EXPECT_EQ(display_test::LastPress().x, 30);
  EXPECT_EQ(display_test::LastPress().y, 20);
  DestroyWindow(hwnd);
}

// Without a window manager nobody iconifies a window: the display takes it off the screen
// itself, and the program's restore brings it back, taking clicks again.
class ProgramMinimizes : public DisplayContract {};

TEST_P(ProgramMinimizes, AWindowMinimizedAndRestoredWithoutAWindowManagerTakesClicksAgain) {
  HWND hwnd = Window("minimized", RECT{100, 100, 260, 200}, true);
  ASSERT_TRUE(Settles(hwnd, "minimized", [](const Seen& seen) { return seen.visible && seen.centre_painted; }));
  ShowWindow(hwnd, SW_MINIMIZE);
  ASSERT_TRUE(Settles(hwnd, "minimized", [](const Seen& seen) { return !seen.visible; })) << "it stays on the screen";
  ShowWindow(hwnd, SW_RESTORE);
  ASSERT_TRUE(Settles(hwnd, "minimized", [](const Seen& seen) { return seen.visible && seen.centre_painted; }));
  display_test::LastPress() = POINT{-1, -1};
  x_.Click(100 + 30, 100 + 20);
  ASSERT_TRUE(WaitUntil([&] {
    win32::RunMessagesFor(20);
    return display_test::LastPress().x >= 0;
  })) << "the restored window takes no click";
  EXPECT_EQ(display_test::LastPress().x, 30);
  EXPECT_EQ(display_test::LastPress().y, 20);
  DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(BothDisplays, DisplayContract, ::testing::Values(Kind::headless, Kind::sdl),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return info.param == Kind::headless ? "Headless" : "Sdl";
                         });
INSTANTIATE_TEST_SUITE_P(OnX, WindowManagerMoves, ::testing::Values(Kind::sdl));
INSTANTIATE_TEST_SUITE_P(OnX, ProgramMinimizes, ::testing::Values(Kind::sdl));

}  // namespace
