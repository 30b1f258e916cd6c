// The landline page, run in the whole program against a phone-directory site of the test's own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../support/png_probe.h"
#include "../support/program_session.h"
#include "../support/raw_server.h"
#include "platform/controls/controls.h"
#include "platform/display/display.h"
#include "platform/win32/codepage.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32.h"

using test_support::Page;
using testing_support::ProgramSession;

namespace {

// The literals here are UTF-8, while the area-code pages and the canvas text are GBK.
std::string Gbk(const std::string& utf8) { return codepage::Utf8ToGbk(utf8); }

// A number page in UTF-8. The second cell of class bb holds the address, as text or as an img tag;
// the number in the first is the same on every page, whatever was asked for.
std::string NumberPage(const std::string& address_cell) {
  return "<html><head><meta charset=\"utf-8\"></head><body>\n<table class=\"result\">\n"
         "  <tr><td class='aa'>电话号码：</td><td class='bb'>010-6234567</td></tr>\n"
         "  <tr><td class='aa'>详细地址：</td><td class='bb'>" + address_cell + "</td></tr>\n</table>\n</body></html>\n";
}

// An area-code page in GBK. Blanks split the div's text into words: the first is the city, the
// second the heading and its places. A text such as "广州" has no second word.
std::string AreaPage(const std::string& div_text) {
  return Gbk("<html><head><title>区号</title></head><body>\n  <h1>区号查询</h1>\n  <div class=\"qh\">\n    " + div_text +
             "\n  </div>\n  <div class=\"foot\">数据仅供参考</div>\n</body></html>\n");
}

// Where the canvas 画板1 shows in the main window while the landline page is selected.
constexpr int kCanvasLeft = 4 + 8 + 64;
// The sums put the canvas at 76, 287 in the main window; if the page's layout moves, the pixel
// comparisons look at the wrong spot.
constexpr int kCanvasTop = 103 + 112 + 72;
// The reference window is made in this size, so its pixels can be compared one to one with the
// same area of the screenshot.
constexpr int kCanvasWidth = 150;
constexpr int kCanvasHeight = 24;

// The host only holds the canvas, so the default handling is enough.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

// A canvas of this process, as large as the page's, with `gbk` written where the page
// writes a text address.
testing_support::PngImage ReferenceCanvas(const std::string& gbk) {
  // The display comes first, since the windows below are created on it.
  display::UseHeadlessDisplay(400, 200);
  controls::RegisterControlClasses();
  // A class name can be registered once per process, and this function runs more than once; the
  // static keeps the first result and does not register again.
  static const bool registered = [] {
    WNDCLASSEXA host{};
    host.cbSize = sizeof(host);
    host.lpfnWndProc = HostProc;
    host.lpszClassName = "CanvasReferenceHost";
    return RegisterClassExA(&host) != 0;
  }();
  EXPECT_TRUE(registered);
  // A popup without a frame puts the canvas at 0, 0 of the captured picture, so no offset is
  // needed when comparing.
  HWND host = CreateWindowExA(0, "CanvasReferenceHost", "", WS_POPUP | WS_VISIBLE, 0, 0, kCanvasWidth, kCanvasHeight,
                              nullptr, nullptr, nullptr, nullptr);
  HWND canvas = CreateWindowExA(0, WC_TAVREL_CANVAS, "", WS_CHILD | WS_VISIBLE, 0, 0, kCanvasWidth, kCanvasHeight,
                                host, nullptr, nullptr, nullptr);
  CanvasWriteText(canvas, 1, 5, gbk);
  // The text reaches the screen only when messages are handled, so the pending ones are processed
  // before the capture.
  for (int pass = 0; pass < 3; ++pass) win32::ProcessPendingMessagesOnce();
  testing_support::PngImage image;
  EXPECT_TRUE(display::CaptureWindowPixels(host, &image.pixels, &image.width, &image.height));
  // Destroying the host also destroys the canvas, its child.
  DestroyWindow(host);
  return image;
}

// The directory site: two numbers (a picture and a text address) and two area codes.
class LandlinePage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The address here is a picture, given by a path on the site itself, which makes the page send
    // one more request.
    site_.Serve("/dh/114.aspx?w=0106234567", Page(NumberPage("<img src=\"/dhpic/0106234567.png\">"), 200, "text/html; charset=utf-8"));
    site_.Serve("/dh/114.aspx?w=0208345678", Page(NumberPage("越秀区中山五路219号"), 200, "text/html; charset=utf-8"));
    site_.Serve("/qh/010.htm", Page(AreaPage("北京 下辖区县:东城区,西城区,朝阳区")));
    site_.Serve("/qh/020.htm", Page(AreaPage("广州")));
    // Only the comma between the districts is ASCII; the dot and the dash are there for the test
    // of separators.
    site_.Serve("/qh/021.htm", Page(AreaPage("上海 下辖区县:黄浦区·徐汇区,浦东新区—闵行区")));
    // This page has no div, so neither a city nor places can be found in it.
    site_.Serve("/qh/999.htm", Page(Gbk("<html><body><p>区号不存在</p></body></html>")));
    std::ifstream png(std::string(TAVREL_SOURCE_DIR) + "/tests/standin/dhpic/01062345678.png", std::ios::binary);
    std::stringstream bytes;
    bytes << png.rdbuf();
    site_.Serve("/dhpic/0106234567.png", Page(bytes.str(), 200, "image/png"));
    // The address has to be set before start, which is left to Query, so that lookups go to this
    // site.
    session_.SetService("DirectorySite", site_.Url(""));
  }

  // Starts the program, so a test calls it once. A failed ASSERT in here leaves only this
  // function, and the test itself runs on.
  void Query(const char* area_code, const char* number) {
    ASSERT_EQ(session_.One({"start"}), "ok");
    session_.Command({"type", "LandlinePage", "编辑框1", area_code});
    session_.Command({"type", "LandlinePage", "编辑框2", number});
    session_.Command({"click", "LandlinePage", "按钮1"});
  }

  testing_support::PngImage ShotOfThePage() {
    // The canvas is in the screenshot only while its tab is selected, so the tab is clicked first.
    session_.One({"mouse", "down", "275", "60"});  // the fourth tab, "固话地址"
    session_.One({"mouse", "up", "275", "60"});
    const std::string path = session_.directory() + "/landline.png";
    testing_support::PngImage image;
    EXPECT_EQ(session_.One({"screenshot", path}), "ok");
    EXPECT_TRUE(testing_support::LoadPng(path, &image));
    return image;
  }

  std::string Text(const char* control) { return session_.One({"text", "LandlinePage", control}); }

  // The protocol is part of the match, so "/qh/010.htm" does not match a longer URL that merely
  // begins that way.
  bool Requested(const std::string& request_line) {
    for (const std::string& request : site_.Requests())
      if (request.starts_with(request_line + " HTTP/1.1")) return true;
    return false;
  }

  // Members are destroyed in reverse order, so the session ends before the site it talks to goes
  // away.
  test_support::RawServer site_;
  ProgramSession session_;
};

TEST_F(LandlinePage, PictureAddressIsFetchedFromTheSite) {
  Query("010", "6234567");
  EXPECT_EQ(Text("标签3"), "[010]属于北京的区号");
  EXPECT_EQ(Text("标签4"), "查询号码:[010-6234567]");
  EXPECT_EQ(Text("标签5"), "所属市区:北京");
  // The text label stays bare, because this address is a picture and goes to the canvas.
  EXPECT_EQ(Text("标签6"), "详细地址:");
  EXPECT_TRUE(Requested("GET /dh/114.aspx?w=0106234567"));
  EXPECT_TRUE(Requested("GET /qh/010.htm"));
  EXPECT_TRUE(Requested("GET /dhpic/0106234567.png"));
  EXPECT_TRUE(session_.Command({"boxes"}).empty());
}

TEST_F(LandlinePage, PlacesAreListedAfterTheirHeading) {
  Query("010", "6234567");
  // The session writes line breaks as the characters \r\n, hence the doubled backslashes. The
  // heading and each numbered place are followed by a line break and an empty line.
  EXPECT_EQ(Text("编辑框3"), "下辖区县\\r\\n\\r\\n1.东城区\\r\\n\\r\\n2.西城区\\r\\n\\r\\n3.朝阳区\\r\\n\\r\\n");
}

TEST_F(LandlinePage, OnlyAsciiEndsAPlace) {
  Query("021", "1");
  // Four district names give only two places, since the split is at the ASCII comma and not at the
  // wide dot or dash.
  EXPECT_EQ(Text("编辑框3"), "下辖区县\\r\\n\\r\\n1.黄浦区·徐汇区\\r\\n\\r\\n2.浦东新区—闵行区\\r\\n\\r\\n");
}

TEST_F(LandlinePage, TextAddressAndADivOfOneWord) {
  Query("020", "8345678");
  EXPECT_EQ(Text("标签3"), "[020]属于广州的区号");
  EXPECT_EQ(Text("编辑框3"), "") << "no word 2: no places";
  EXPECT_EQ(Text("标签5"), "所属市区:广州");
  for (const std::string& request : site_.Requests())
    EXPECT_EQ(request.find("/dhpic/"), std::string::npos) << "a text address needs no picture";
}

struct CanvasText {
  const char* what;
  std::string gbk;
  bool shown;
};

TEST_F(LandlinePage, ATextAddressIsDecodedFromUtf8AndWrittenOnTheCanvas) {
  Query("020", "8345678");
  const testing_support::PngImage shot = ShotOfThePage();
  const std::string utf8 = "越秀区中山五路219号";
  // The second case is the control: the undecoded bytes give other characters, which shows that
  // the comparison can tell right from wrong.
  const CanvasText cases[] = {{"the address decoded", Gbk(utf8), true}, {"its UTF-8 bytes as GBK", utf8, false}};
  for (const CanvasText& c : cases) {
    const testing_support::PngImage reference = ReferenceCanvas(c.gbk);
    const int ink = reference.DarkPixels(0, 0, kCanvasWidth, kCanvasHeight);
    // Without enough ink in the reference, two blank canvases would count as equal.
    ASSERT_GT(ink, 50) << c.what;
    const int different = shot.DarkDifference(kCanvasLeft, kCanvasTop, kCanvasWidth, kCanvasHeight, reference, 0, 0);
    if (c.shown) {
      // A twentieth of the ink may differ: with 200 dark pixels, up to 10. The wrong text has to
      // differ by more than a third, here more than 66.
      EXPECT_LE(different, ink / 20) << c.what;
    } else {
      EXPECT_GT(different, ink / 3) << c.what;
    }
  }
}

struct PictureSource {
  const char* src;  // {other} stands for the other host's base address
  bool fetched_from_the_site;
};

TEST_F(LandlinePage, ThePictureIsFetchedOnlyFromTheSitesOwnAddress) {
  test_support::RawServer elsewhere;
  const std::string other = elsewhere.Url("");
  // Only the plain path belongs to the site. The others lead to the second server by a full URL,
  // by an "@" that turns the site's address into a user name when the two are joined, and by "//",
  // which names a new host.
  const PictureSource cases[] = {
      {"/dhpic/0106234567.png", true},
      {"{other}/dhpic/0106234567.png", false},
      {"@127.0.0.1:{port}/dhpic/0106234567.png", false},  // the site's address as a user name
      {"//127.0.0.1:{port}/dhpic/0106234567.png", false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string src = cases[i].src;
    if (src.starts_with("{other}")) src.replace(0, 7, other);
    if (const std::size_t at = src.find("{port}"); at != std::string::npos)
      src.replace(at, 6, std::to_string(elsewhere.Port()));
    // The case index is the last digit of the number: case 2 is served under w=0101111112, which
    // is what typing 010 and 1111112 asks for.
    site_.Serve("/dh/114.aspx?w=010111111" + std::to_string(i), Page(NumberPage("<img src=\"" + src + "\">"), 200));
  }
  ASSERT_EQ(session_.One({"start"}), "ok");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].src);
    // The site's record grows over the whole test, so only requests after this mark belong to the
    // current case.
    const std::size_t site_requests = site_.Requests().size();
    // The program keeps running between cases, so the boxes still hold the last input. Eight
    // backspaces clear even the longer one, which takes seven characters.
    session_.One({"type", "LandlinePage", "编辑框1", std::string(8, '\b') + "010"});
    session_.One({"type", "LandlinePage", "编辑框2", std::string(8, '\b') + "111111" + std::to_string(i)});
    session_.One({"click", "LandlinePage", "按钮1"});
    bool picture_requested = false;
    const std::vector<std::string> requests = site_.Requests();
    for (std::size_t r = site_requests; r < requests.size(); ++r)
      picture_requested |= requests[r].starts_with("GET /dhpic/0106234567.png ");
    EXPECT_EQ(picture_requested, cases[i].fetched_from_the_site);
    // The second server must get no request whatever, not just none for the picture.
    EXPECT_TRUE(elsewhere.Requests().empty());
    // The picture is white where the canvas has the page's grey.
    const bool white = (ShotOfThePage().At(kCanvasLeft + 4, kCanvasTop + 3) & 0xFFFFFF) == 0xFFFFFF;
    // The first case leaves a white picture on the canvas, so the later ones also show that an old
    // picture is removed when the new one is not fetched.
    EXPECT_EQ(white, cases[i].fetched_from_the_site);
  }
}

TEST_F(LandlinePage, AreaCodePageWithoutDivShowsTheFailureTexts) {
  // The area page exists but lacks the div, and no number page is served for 9991234567, so both
  // halves of the lookup fail at once.
  Query("999", "1234567");
  EXPECT_EQ(Text("标签3"), "查询失败请输入正确的区号.");
  EXPECT_EQ(Text("编辑框3"), "暂无可以显示的数据");
  EXPECT_EQ(Text("标签4"), "查询号码:") << "a number page without items leaves the labels";
}

TEST_F(LandlinePage, AnEmptyNumberAsksAndSendsNothing) {
  Query("010", "");
  // One message and no request: the input is checked before either lookup begins.
  EXPECT_EQ(session_.Command({"boxes"}), std::vector<std::string>{"号码输入不完整.\t请输入区号或电话号码.\t64"});
  EXPECT_TRUE(site_.Requests().empty());
}

TEST_F(LandlinePage, AnEmptyAreaCodeAsksAndSendsNothing) {
  Query("", "6234567");
  EXPECT_EQ(session_.Command({"boxes"}), std::vector<std::string>{"号码输入不完整.\t请输入区号或电话号码.\t64"});
  EXPECT_TRUE(site_.Requests().empty());
}

TEST_F(LandlinePage, TypedKeysAreEncodedInTheUrls) {
  Query("0 1", "6&x=1");
  // The two boxes are joined and then encoded: "0 1" and "6&x=1" give 0%2016%26x%3D1, so the typed
  // "&" cannot start another parameter.
  EXPECT_TRUE(Requested("GET /dh/114.aspx?w=0%2016%26x%3D1"));
  // The area code is part of the path here, and its blank is encoded there too.
  EXPECT_TRUE(Requested("GET /qh/0%201.htm"));
}

}  // namespace

namespace {

// The area-code page as the stand-in phone-directory site writes it.
TEST(LandlinePageOnTheStandIn, AreaCodePageGivesCityAndPlaces) {
  ProgramSession session;
  ASSERT_EQ(session.One({"start"}), "ok");
  session.Command({"type", "LandlinePage", "编辑框1", "021"});
  session.Command({"type", "LandlinePage", "编辑框2", "1234567"});
  session.Command({"click", "LandlinePage", "按钮1"});
  EXPECT_EQ(session.One({"text", "LandlinePage", "标签3"}), "[021]属于上海的区号");
  EXPECT_EQ(session.One({"text", "LandlinePage", "编辑框3"}),
            "下辖区县\\r\\n\\r\\n1.黄浦区\\r\\n\\r\\n2.徐汇区\\r\\n\\r\\n3.长宁区\\r\\n\\r\\n4.静安区\\r\\n\\r\\n"
            "5.普陀区\\r\\n\\r\\n6.虹口区\\r\\n\\r\\n7.浦东新区\\r\\n\\r\\n");
}

}  // namespace
