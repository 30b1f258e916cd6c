/*
 * Checks the headless display's screen size and window capture, then runs the SDL display against
 * a real X server. The SDL test uses the server named by DISPLAY or starts Xvfb through XServer,
 * and is skipped when neither can be used. The current display is shared by the whole process, so
 * each test selects its own first.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "blue_window.h"
#include "platform/display/display.h"
#include "platform/win32/input.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32.h"

namespace {

// An X server of our own for the SDL smoke test; none when Xvfb is missing.
struct XServer {
  // Stays -1 when nothing was started or the fork failed, and the destructor then has nothing to
  // stop.
  pid_t pid = -1;
  bool Start(const std::string& number) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return false;
    pid = fork();
    if (pid == 0) {
      execl("/usr/bin/Xvfb", "Xvfb", (":" + number).c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit ends the child without running the exit handlers and
      // buffers it copied from the test process.
      _exit(127);
    }
    std::string socket = "/tmp/.X11-unix/X" + number;
    // The server is ready once its socket file appears; 600 waits of 50 ms allow about 30 seconds.
    for (int i = 0; i < 600; ++i) {  // a generous limit: a loaded machine starts it late
      if (access(socket.c_str(), F_OK) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  ~XServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      // Waiting after the signal collects the child, so no zombie process remains.
      waitpid(pid, nullptr, 0);
    }
  }
};

}  // namespace

TEST(HeadlessDisplay, ScreenSizeAnswersMetricsAndWorkArea) {
  display::UseHeadlessDisplay(640, 480);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  // The work area equals the full screen, with no room taken off for a taskbar.
  EXPECT_EQ(work.right, 640);
  EXPECT_EQ(work.bottom, 480);
}

TEST(HeadlessDisplay, CaptureShowsWhatWasPaintedAndWritesAPng) {
  display::UseHeadlessDisplay(640, 480);
  HWND hwnd = display_test::BlueWindow("blue", 10, 10, 30, 20);
  win32::ProcessPendingMessagesOnce();
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(display::CaptureWindowPixels(hwnd, &pixels, &w, &h));
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 20);
  // Pixels are stored row by row, so (5, 5) is at 5 * 30 + 5 = 155. The value is alpha, red,
  // green, blue, unlike the COLORREF that RGB makes.
  EXPECT_EQ(pixels[5 * 30 + 5], 0xFF0000FFu);
  std::string path = testing::TempDir() + "capture_test.png";
  ASSERT_TRUE(display::CaptureWindowPng(hwnd, path));
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  unsigned char signature[8] = {};
  EXPECT_EQ(std::fread(signature, 1, 8, file), 8u);
  std::fclose(file);
  // A PNG begins with byte 0x89, followed by the letters PNG.
  EXPECT_EQ(signature[1], 'P');
  std::remove(path.c_str());
  DestroyWindow(hwnd);
  EXPECT_FALSE(display::CaptureWindowPixels(hwnd, &pixels, &w, &h));
}

TEST(SdlDisplay, ShowsWindowsAndFeedsTheLoopUnderXvfb) {
  // Declared first so that it is destroyed last, after the test has gone back to the headless
  // display.
  XServer server;
  const char* existing = std::getenv("DISPLAY");
  if (!existing || !*existing) {
    // Gives a number from 100 to 899 that varies with the process, so runs side by side seldom
    // meet.
    std::string number = std::to_string(100 + getpid() % 800);
    if (!server.Start(number)) GTEST_SKIP() << "no DISPLAY and no Xvfb to start";
    // Must come before the SDL display is opened, because that is when DISPLAY is read.
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  std::string why;
  if (!display::UseSdlDisplay(&why)) {
    if (!existing) unsetenv("DISPLAY");
    GTEST_SKIP() << why;
  }
  display::Display& desktop = display::CurrentDisplay();
  ASSERT_TRUE(desktop.HasDesktopClipboard());
  desktop.SetClipboardText("剪贴 text");
  std::string pasted;
  EXPECT_TRUE(desktop.ClipboardText(&pasted));
  EXPECT_EQ(pasted, "剪贴 text") << "the desktop clipboard is reached through the display";
  HWND hwnd = display_test::BlueWindow("blue", 20, 20, 60, 40);
  win32::RunMessagesFor(100);
  EXPECT_EQ(display::CaptureWindowPixel(hwnd, 10, 10), RGB(0, 0, 255));
  // The right and bottom edges of a region are exclusive, hence 61 and 41 for a 60 by 40 window.
  // After a successful call the system owns the region, so it is not deleted here.
  EXPECT_TRUE(SetWindowRgn(hwnd, CreateRoundRectRgn(0, 0, 61, 41, 16, 16), TRUE));
  MoveWindow(hwnd, 30, 30, 80, 50, TRUE);
  win32::RunMessagesFor(50);
  EXPECT_EQ(display::CaptureWindowPixel(hwnd, 40, 25), RGB(0, 0, 255));
  win32::InjectClose(hwnd);
  // The close request is only queued; the loop has to run for the window to go.
  win32::RunMessagesFor(50);
  EXPECT_FALSE(IsWindow(hwnd)) << "the display's close request destroys the window";
  display::UseHeadlessDisplay(1024, 768);
  if (!existing) unsetenv("DISPLAY");
}
