/*
 * Drives a browser control in a hidden host window against a loopback HTTP server and checks its
 * ready states, its document and the requests it sends. A test first registers replies on the
 * server, then navigates and pumps window messages until the control reaches the expected state.
 * The page is read through automation objects, as a script would do it. What the server thread
 * observes, such as a closed connection, arrives in its own time and is therefore polled with a
 * limit.
 */
#include "platform/browser/browser.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/browser/oleacc.h"
#include "platform/display/display.h"
#include "platform/win32/codepage.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32.h"
#include "tests/platform/browser/loopback_server.h"

namespace {

using browsertest::LoopbackServer;
using browsertest::Hang;
using browsertest::Page;

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set up before the windows are created, so the tests need no real screen.
    display::UseHeadlessDisplay(800, 600);
    WNDCLASSEXA host{};
    host.cbSize = sizeof host;
    host.lpfnWndProc = DefWindowProcA;
    host.lpszClassName = "BrowserTestHost";
    RegisterClassExA(&host);
    top_ = CreateWindowExA(0, "BrowserTestHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                           nullptr, nullptr);
    control_ = CreateBrowserControl(top_, 0, 0, 300, 200);
    ASSERT_NE(control_, nullptr);
  }
  // Destroying the host takes the control with it, as child windows go with their parent. The
  // server member is still running at this point.
  void TearDown() override { DestroyWindow(top_); }

  // Pumps until the control is complete or the limit passes; gives the state.
  int WaitForState(int limit_ms = 10000) {
    // A steady clock keeps the limit right when the system time is changed.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    // A timeout is not an error here: the current state is returned, and a caller can expect a
    // page to be still loading after a short limit.
    while (BrowserReadyState(control_) != kReadyStateComplete && std::chrono::steady_clock::now() < until) {
      win32::ProcessPendingMessagesOnce();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return BrowserReadyState(control_);
  }

  // Pumps messages until the condition holds or a limit far beyond any wait here passes.
  template <class Condition>
  bool Eventually(Condition condition) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < until) {
      win32::ProcessPendingMessagesOnce();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asks once more after the loop, so a condition that came true during the last sleep still
    // counts.
    return condition();
  }

  int DivCount() {
    // Counts the DIVs of the top document through body.all.tags, leaving out those inside frames.
    AutomationObject divs = BrowserDocument(control_).ReadObject("body").ReadObject("all").Call("tags", {"div"}).ToObject();
    return static_cast<int>(divs.ReadNumber("length"));
  }

  // A new server for each test, so replies and recorded requests do not carry over.
  LoopbackServer server_;
  HWND top_ = nullptr;
  HWND control_ = nullptr;
};

TEST_F(BrowserTest, NavigateResetsAtOnceThenCompletesWithThePage) {
  server_.Serve("/a.htm", Page("<html><body><div>one</div><div>two</div></body></html>", 200, "text/html; charset=gb2312"));
  EXPECT_EQ(BrowserReadyState(control_), kReadyStateUninitialized);
  BrowserNavigate(control_, server_.Url("/a.htm"));
  // Read before a single message is pumped: the navigate call itself must change the state and
  // drop the old document.
  EXPECT_EQ(BrowserReadyState(control_), kReadyStateLoading);
  EXPECT_EQ(DivCount(), 0);
  ASSERT_EQ(WaitForState(), kReadyStateComplete);
  EXPECT_EQ(DivCount(), 2);
  EXPECT_EQ(BrowserDocument(control_).ReadText("url"), server_.Url("/a.htm"));
  EXPECT_EQ(BrowserDocument(control_).ReadText("domain"), "127.0.0.1");

  // A second navigation drops the old page at once: no stale 4.
  server_.Serve("/b.htm", Page("<html><body><div>x</div></body></html>", 200));
  BrowserNavigate(control_, server_.Url("/b.htm"));
  EXPECT_EQ(BrowserReadyState(control_), kReadyStateLoading);
  EXPECT_EQ(DivCount(), 0);
  ASSERT_EQ(WaitForState(), kReadyStateComplete);
  // The first page had two DIVs, so 1 shows that the new page took its place.
  EXPECT_EQ(DivCount(), 1);
}

// A server error, an unknown path and a refused connection all end the load, so a program waiting
// for completion is not stuck.
TEST_F(BrowserTest, FailedLoadsEndCompleteWithAnEmptyDocument) {
  server_.Serve("/error.htm", Page("<html><body><div>oops</div></body></html>", 500));
  struct Case {
    std::string url;
  } cases[] = {{server_.Url("/error.htm")}, {server_.Url("/none.htm")}, {"http://127.0.0.1:1/refused.htm"}};
  for (const Case& c : cases) {
    BrowserNavigate(control_, c.url);
    EXPECT_EQ(WaitForState(), kReadyStateComplete) << c.url;
    // The 500 and 404 replies each carry a DIV in their body. A count of 0 shows that the error
    // page is not taken as the document.
    EXPECT_EQ(DivCount(), 0) << c.url;
  }
}

TEST_F(BrowserTest, AHangingPageStaysLoadingAndANewNavigationSupersedesIt) {
  server_.Serve("/hang.htm", Hang());
  server_.Serve("/ok.htm", Page("<html><body><div>ok</div></body></html>", 200));
  BrowserNavigate(control_, server_.Url("/hang.htm"));
  // The short limit is meant to run out, since this path never gets an answer.
  EXPECT_EQ(WaitForState(300), kReadyStateLoading);
  BrowserNavigate(control_, server_.Url("/ok.htm"));
  EXPECT_EQ(WaitForState(), kReadyStateComplete);
  EXPECT_EQ(DivCount(), 1);
}

TEST_F(BrowserTest, ANewNavigationEndsThePreviousTransfer) {
  server_.Serve("/hang.htm", Hang());
  server_.Serve("/ok.htm", Page("<html><body><div>ok</div></body></html>", 200));
  // The server holds a hanging connection for ever; only the client's cancel closes it.
  for (int i = 0; i < 3; ++i) {
    BrowserNavigate(control_, server_.Url("/hang.htm"));
    // Waits until the server has seen the request; otherwise the next navigation could come before
    // there is a transfer to cancel.
    ASSERT_TRUE(Eventually([&] { return server_.OpenHangs() == 1; }));
  }
  BrowserNavigate(control_, server_.Url("/ok.htm"));
  ASSERT_EQ(WaitForState(), kReadyStateComplete);
  EXPECT_EQ(DivCount(), 1);
  // The server notices a closed connection on its worker threads, so the count may reach 0
  // somewhat after the page is complete.
  EXPECT_TRUE(Eventually([&] { return server_.OpenHangs() == 0; }));
}

TEST_F(BrowserTest, TheMainDocumentIsReadableWhileAFrameStillLoads) {
  server_.Serve("/main.htm", Page("<html><body><div>main</div><iframe src=\"hang.htm\"></iframe></body></html>"));
  server_.Serve("/hang.htm", Hang());
  BrowserNavigate(control_, server_.Url("/main.htm"));
  // Interactive means that the main document is parsed while the frame is still open. Complete
  // would never come here, as the frame's page hangs.
  ASSERT_TRUE(Eventually([&] { return BrowserReadyState(control_) == kReadyStateInteractive; }));
  EXPECT_EQ(DivCount(), 1);
  EXPECT_EQ(BrowserDocument(control_).ReadText("readyState"), "interactive");
  EXPECT_EQ(BrowserDocument(control_).ReadObject("frames").ReadNumber("length"), 1);
  ASSERT_TRUE(Eventually([&] { return server_.OpenHangs() == 1; }));
  EndBrowserLoads();  // the program's end: the frame's transfer ends, its thread is joined
  EXPECT_TRUE(Eventually([&] { return server_.OpenHangs() == 0; }));
  win32::ProcessPendingMessagesOnce();
  // Ending the loads must not pass for a finished page, so the state stays where it was even after
  // messages are pumped.
  EXPECT_EQ(BrowserReadyState(control_), kReadyStateInteractive);
}

// Follows the route by which another program gets at the document: find the inner window by its
// class, send it the registered message and turn the answer into an object.
TEST_F(BrowserTest, DocumentWindowAnswersGetObject) {
  server_.Serve("/t.htm", Page("<html><head><title>T</title></head><body></body></html>", 200));
  BrowserNavigate(control_, server_.Url("/t.htm"));
  ASSERT_EQ(WaitForState(), kReadyStateComplete);
  HWND document_window = BrowserDocumentWindow(control_);
  char name[256] = {};
  GetClassNameA(document_window, name, 255);
  EXPECT_STREQ(name, "Internet Explorer_Server");
  DWORD_PTR answer = 0;
  // The timed variant keeps the test from blocking for good if the window does not answer.
  SendMessageTimeoutA(document_window, RegisterWindowMessageA("WM_HTML_GETOBJECT"), 0, 0, SMTO_ABORTIFHUNG, 1000,
                      &answer);
  auto result = static_cast<LRESULT>(answer);
  void* raw = nullptr;
  ASSERT_EQ(ObjectFromLresult(result, IID_IHTMLDocument, 0, &raw), S_OK);
  AutomationObject document = AutomationObject::Adopt(static_cast<Dispatch*>(raw));
  EXPECT_EQ(document.ReadText("title"), "T");
  // An answer can be turned into an object once. A second claim on the same value must fail, as
  // must the value 0.
  EXPECT_NE(ObjectFromLresult(result, IID_IHTMLDocument, 0, &raw), S_OK) << "claimed twice";
  EXPECT_NE(ObjectFromLresult(0, IID_IHTMLDocument, 0, &raw), S_OK);
}

TEST_F(BrowserTest, LinkClickLoadsIntoTheSameControl) {
  server_.Serve("/from.htm", Page("<html><body><a href=\"to.htm\">go</a></body></html>", 200));
  server_.Serve("/to.htm", Page("<html><body><div>1</div><div>2</div><div>3</div></body></html>", 200));
  BrowserNavigate(control_, server_.Url("/from.htm"));
  ASSERT_EQ(WaitForState(), kReadyStateComplete);
  AutomationObject link = BrowserDocument(control_).ReadObject("body").ReadObject("all").Call("tags", {"a"}).ToObject().Call("item", {0.0}).ToObject();
  // The state is still complete before the click. The wait below would return at once if the click
  // did not start the navigation before returning.
  link.Call("click");
  EXPECT_EQ(WaitForState(), kReadyStateComplete);
  EXPECT_EQ(DivCount(), 3);
}

// A frame has its own document, reached through the frames collection, and the control is complete
// only after that document has loaded too.
TEST_F(BrowserTest, FramesAreLoadedAsDocumentsOfTheirOwn) {
  server_.Serve("/frames.htm", Page("<html><body><div>top</div><iframe src=\"inner.htm\" height=250></iframe></body></html>"));
  server_.Serve("/inner.htm", Page("<html><head><title>inner</title></head><body><div>a</div><div>b</div></body></html>"));
  BrowserNavigate(control_, server_.Url("/frames.htm"));
  ASSERT_EQ(WaitForState(), kReadyStateComplete);
  EXPECT_EQ(DivCount(), 1) << "elements inside frames are not the page's";
  AutomationObject frames = BrowserDocument(control_).ReadObject("frames");
  ASSERT_EQ(frames.ReadNumber("length"), 1);
  AutomationObject frame = frames.Call("item", {0.0}).ToObject();
  EXPECT_EQ(frame.ReadObject("document").ReadText("title"), "inner");
  EXPECT_EQ(frame.ReadObject("frameElement").Read("height").ToNumber(), 250);
  // Index 1 is past the single frame and gives an empty object instead of failing.
  EXPECT_TRUE(frames.Call("item", {1.0}).ToObject().IsEmpty());
}

// The page is GBK and names no charset, so the form data must be sent in the default Chinese
// encoding. The target paths have no reply registered and return 404, which does not matter
// because the recorded requests are what is checked.
TEST_F(BrowserTest, SubmitSendsTheFormInThePagesCharsetAndWindowNavigateLoads) {
  const std::string form = codepage::Utf8ToGbk(
      "<html><body><form action=\"find\" method=\"get\"><input name=\"q\" value=\"北京 南\">"
      "<input type=\"checkbox\" name=\"off\"><input type=\"submit\" name=\"go\" value=\"查\"></form>"
      "<form action=\"/post\" method=\"post\"><input name=\"k\" value=\"a&b\"><input type=\"submit\"></form></body></html>");
  server_.Serve("/form.htm", Page(form));
  BrowserNavigate(control_, server_.Url("/form.htm"));
  ASSERT_EQ(WaitForState(), kReadyStateComplete);
  // In page order the inputs are q at 0, the checkbox at 1, go at 2, k at 3 and the unnamed submit
  // at 4. The list belongs to this first document and is used again after the control has moved
  // on.
  AutomationObject inputs = BrowserDocument(control_).Call("getElementsByTagName", {"input"}).ToObject();
  inputs.Call("item", {2.0}).ToObject().Call("click");
  WaitForState();
  inputs.Call("item", {4.0}).ToObject().Call("click");
  WaitForState();
  BrowserDocument(control_).ReadObject("parentWindow").Call("navigate", {"/after.htm"});
  WaitForState();
  std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 4u);
  // The space becomes a plus and other bytes are percent-encoded. The unchecked box is left out,
  // and the button that was clicked is sent with its value.
  EXPECT_TRUE(requests[1].starts_with("GET /find?q=%B1%B1%BE%A9+%C4%CF&go=%B2%E9 HTTP/1.1")) << requests[1];
  EXPECT_TRUE(requests[2].starts_with("POST /post HTTP/1.1")) << requests[2];
  // The ampersand inside the value is escaped, so it cannot be read as a separator. The unnamed
  // button adds nothing.
  EXPECT_TRUE(requests[2].ends_with("\r\n\r\nk=a%26b")) << requests[2];
  EXPECT_TRUE(requests[3].starts_with("GET /after.htm HTTP/1.1")) << requests[3];
}

}  // namespace
