// Waiting for the hidden browser of a loaded window, then binding its document.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "tests/platform/browser/loopback_server.h"
#include "webpage/web_page.h"

namespace {

class WaitComplete : public ::testing::Test {
 protected:
  // One window for the suite: unloading the last window ends the program's message loop.
  static void SetUpTestSuite() {
    display::UseHeadlessDisplay(800, 600);
    WindowLayout layout{"BrowserHost", 300, 200, 0, 0, nullptr, BorderKind::Default, false, kNoColour};
    layout.controls = {{"WebBrowser1", ControlKind::WebBrowser, nullptr, 0, 0, 200, 100, nullptr, kHidden}};
    RegisterLayout(layout);
    LoadWindow("BrowserHost");
  }
  void SetUp() override { ASSERT_TRUE(IsWindowLoaded("BrowserHost")); }

  const ControlRef browser_{"BrowserHost", "WebBrowser1"};
  browsertest::LoopbackServer server_;
  WebPage page_;
};

TEST_F(WaitComplete, EndsOnceThePageIsInAndBindsIt) {
  server_.Serve("/p.htm", browsertest::Page("<html><body><table><tr><td>1</td></tr></table><div>d</div></body></html>"));
  Navigate(browser_, server_.Url("/p.htm"));
  EXPECT_EQ(GetReadyState(browser_), 1);
  page_.WaitComplete(browser_);
  EXPECT_EQ(GetReadyState(browser_), 4);
  page_.AttachBrowser(browser_);
  EXPECT_EQ(page_.TableCount(), 1);
  EXPECT_EQ(page_.TableHtml(1), "<TABLE><TBODY><TR><TD>1</TD></TR></TBODY></TABLE>");
  page_.AttachBrowser(browser_);
  EXPECT_EQ(page_.DivCount(), 1) << "binding the same page again gives the same sizes";
}

// Navigates the hidden browser to the address it is handed, when the posted message is read.
const ControlRef kBrowser{"BrowserHost", "WebBrowser1"};
std::string next_address;
LRESULT CALLBACK NavigateOnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER) Navigate(kBrowser, next_address);
  return DefWindowProcA(window, message, wparam, lparam);
}

// Ready state 4, then a new load (3), then 4 again: the wait lasts to the second reading of 4,
// so the page bound is the one loaded last.
TEST_F(WaitComplete, ASecondLoadAfterTheFirstCompleteReadingIsWaitedFor) {
  server_.Serve("/first.htm", browsertest::Page("<html><body><div>first</div></body></html>"));
  server_.Serve("/second.htm", browsertest::Page("<html><body><div>second</div><div>2</div></body></html>"));
  Navigate(browser_, server_.Url("/first.htm"));
  page_.WaitComplete(browser_);
  ASSERT_EQ(GetReadyState(browser_), 4);
  WNDCLASSEXA navigator{};
  navigator.cbSize = sizeof(navigator);
  navigator.lpfnWndProc = NavigateOnMessage;
  navigator.lpszClassName = "NavigateOnMessage";
  RegisterClassExA(&navigator);
  HWND poster = CreateWindowExA(0, "NavigateOnMessage", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(poster, nullptr);
  next_address = server_.Url("/second.htm");
  PostMessageA(poster, WM_USER, 0, 0);  // read by the wait's first pass, after its first reading of 4
  page_.WaitComplete(browser_);
  EXPECT_EQ(GetReadyState(browser_), 4);
  page_.AttachBrowser(browser_);
  EXPECT_EQ(page_.DivCount(), 2);
  EXPECT_EQ(page_.DivText(1), "second");
  DestroyWindow(poster);
}

TEST_F(WaitComplete, AFailedLoadEndsTheWaitAtOnceWithAnEmptyDocument) {
  Navigate(browser_, "http://127.0.0.1:1/refused.htm");
  auto begin = std::chrono::steady_clock::now();
  page_.WaitComplete(browser_);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
  page_.AttachBrowser(browser_);
  EXPECT_EQ(page_.DivCount(), 0);
  EXPECT_EQ(page_.TableHtml(1), "");
}

// A frame on a host that never answers holds the page only until the frames' deadline, and the
// page's own document is bound after the wait whatever the frame does.
TEST_F(WaitComplete, AFrameThatNeverAnswersDoesNotHideThePage) {
  server_.Serve("/t.htm", browsertest::Page("<html><body><iframe src=\"/dead.htm\"></iframe><table><tr><td>K1</td></tr></table></body></html>"));
  server_.Serve("/dead.htm", browsertest::Hang());
  Navigate(browser_, server_.Url("/t.htm"));
  page_.WaitComplete(browser_);
  page_.AttachBrowser(browser_);
  EXPECT_EQ(page_.TableCount(), 1);
  EXPECT_EQ(page_.FrameCount(), 1);
  // The loader closes its connection on its own thread: wait for the close, not for a while.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (server_.OpenHangs() != 0 && std::chrono::steady_clock::now() < until) {
    ProcessPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(server_.OpenHangs(), 0) << "the frame's transfer ended at the deadline";
}

}  // namespace
