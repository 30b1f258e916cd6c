// Binding through a browser window's handle: the document window answers, other windows do not.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/browser/browser.h"
#include "platform/browser/html_document.h"
#include "platform/display/display.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32.h"
#include "tests/platform/browser/loopback_server.h"
#include "webpage/web_page.h"

namespace {

TEST(AttachWindow, TakesTheDocumentWindowsDocumentAndRefusesOtherWindows) {
  display::UseHeadlessDisplay(800, 600);
  browsertest::LoopbackServer server;
  server.Serve("/p.htm", browsertest::Page("<html><body><div>1</div><div>2</div><div>3</div></body></html>"));
  HWND top = CreateWindowExA(0, "Static", "host", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND control = CreateBrowserControl(top, 0, 0, 200, 100);
  ASSERT_NE(control, nullptr);
  BrowserNavigate(control, server.Url("/p.htm"));
  // Each turn handles pending messages, then sleeps 2 ms. At the 10 second limit the loop just
  // stops without failing, so a load that never completes shows up in the later checks, as a wrong
  // DIV count or url.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (BrowserReadyState(control) != kReadyStateComplete && std::chrono::steady_clock::now() < until) {
    win32::ProcessPendingMessagesOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  WebPage page;
  // One DIV is bound first, against three in the served page, so the count tells which document is
  // bound: it must stay 1 through both refused attaches and become 3 after the good one.
  page.AttachDocument(browser::ParseHtmlDocument("<html><body><div>only</div></body></html>"));
  EXPECT_FALSE(page.AttachWindow(control)) << "the control's own window is of another class";
  EXPECT_FALSE(page.AttachWindow(nullptr));
  EXPECT_EQ(page.DivCount(), 1) << "a failed attach keeps what was bound";
  EXPECT_EQ(page.DivText(1), "only");

  EXPECT_TRUE(page.AttachWindow(BrowserDocumentWindow(control)));
  EXPECT_EQ(page.DivCount(), 3);
  AutomationObject received;
  // The document comes back in received here; its url ties it to the page the control was sent to.
  EXPECT_TRUE(page.DocumentFromWindow(BrowserDocumentWindow(control), received));
  EXPECT_EQ(received.ReadText("url"), server.Url("/p.htm"));
  DestroyWindow(top);
}

}  // namespace
