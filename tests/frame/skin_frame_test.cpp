#include "frame/skin_frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "frame_fixture.h"
#include "platform/runtime/gbk.h"

namespace frame_test {
namespace {

// The flags stand in the order Attach takes them; names[0] to names[4] are the names expected in
// slots 1 to 5.
struct ButtonCase {
  bool maximize, minimize, help, menu;
  const char* names[5];
};

// Absent buttons leave no gap: without maximize, minimize moves up to slot 2. The same frame is
// attached three times, so the last case also shows that names left in slots 2 to 5 by the full
// case are cleared. Slot 6 holds the skin button whatever the flags.
TEST_F(FrameTest, OptionalButtonsTakeTheSlotsAfterCloseInTheirFixedOrder) {
  const ButtonCase cases[] = {
      {false, true, false, true, {"关闭按钮", "最小化按钮", "菜单按钮", "", ""}},
      {true, true, true, true, {"关闭按钮", "最大化按钮", "最小化按钮", "菜单按钮", "帮助按钮"}},
      {false, false, false, false, {"关闭按钮", "", "", "", ""}},
  };
  for (const ButtonCase& c : cases) {
    frame_.Attach(window_, "", kWidth, kHeight, c.maximize, c.minimize, c.help, c.menu, false, 5, {});
    for (int slot = 1; slot <= 5; ++slot)
      EXPECT_EQ(Fg().Button(slot).Name, codepage::Utf8ToGbk(c.names[slot - 1])) << slot;
    EXPECT_EQ(Fg().Button(6).Name, GBK("换肤按钮"));
  }
}

// The window's caption is "Tav rel". The close button starts at 633 - 48 = 585 and its centre is
// 18 further on, at 603, which other tests write as kWidth - 30.
TEST_F(FrameTest, TitleIsStoredWithoutSpacesAndButtonsSitAtTheRightEdge) {
  Attach();
  EXPECT_EQ(Fg().FrameState.Title, "Tavrel");
  EXPECT_EQ(Fg().Button(1).Rect.x, kWidth - 48);
  EXPECT_EQ(Fg().Button(6).Rect.x, kWidth - 35);
  POINT close = CloseButtonCentre();
  EXPECT_EQ(close.x, kWidth - 48 + 18);
  EXPECT_EQ(close.y, 12);
}

// Asking for 400 pixels leaves the window at 633. Growing to 700 x 500 is accepted and lays the
// frame out again: the close button moves to 700 - 48 = 652 and the page container becomes 370
// high.
TEST_F(FrameTest, SizingNarrowerThanTheMinimumSnapsBack) {
  frame_.Attach(window_, "", kWidth, kHeight, false, true, false, true, true, 5, {});
  SetWindowPos(window_, nullptr, 0, 0, 400, kHeight, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  RECT rect{};
  GetWindowRect(window_, &rect);
  EXPECT_EQ(rect.right - rect.left, kWidth);
  SetWindowPos(window_, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(Fg().FrameState.Width, 700);
  EXPECT_EQ(Fg().Button(1).Rect.x, 652);
  EXPECT_EQ(Fg().PageContainer.GetHeight(), 500 - 130);
}

// Samples the header, the last column, the status strip and the first column. Skin 1 is a plain
// colour, so one value fits all four points.
TEST_F(FrameTest, AFullPaintFillsHeaderBordersPageAreaAndStatusStrip) {
  Attach(1, {});
  const COLORREF skin_colour = 0xDEA64D;
  EXPECT_TRUE(Near(Pixel(560, 60), skin_colour)) << std::hex << Pixel(560, 60);
  EXPECT_TRUE(Near(Pixel(632, 300), skin_colour)) << std::hex << Pixel(632, 300);
  EXPECT_TRUE(Near(Pixel(300, 430), skin_colour)) << std::hex << Pixel(300, 430);
  EXPECT_TRUE(Near(Pixel(0, 300), skin_colour));
}

// A skin number wins over a colour given with it, and a colour alone is recorded as skin 0. The
// cases run in order and depend on it: skin 10 keeps the 0xDCB36A left by skin 2 before it, while
// its text colour turns white and ColorOnly becomes 1.
TEST_F(FrameTest, SkinsTakeTheirOwnColourOverAGivenOne) {
  Attach();
  struct SkinCase {
    OptionalArg<int> skin;
    OptionalArg<COLORREF> colour;
    int number;
    COLORREF back;
    COLORREF text;
    int colour_only;
  };
  const SkinCase cases[] = {
      {5, COLORREF{0x0000FF}, 5, 0xDD9B59, 0xFFFFFF, 0},
      {{}, COLORREF{0x005496}, 0, 0x005496, 0xFFFFFF, 1},
      {2, {}, 2, 0xDCB36A, 0x000000, 0},
      {10, {}, 10, 0xDCB36A, 0xFFFFFF, 1},  // no such skin: the colour stays
      {1, {}, 1, 0xDEA64D, 0xFFFFFF, 1},
      {9, {}, 9, 0xA786F8, 0x000000, 0},
  };
  for (const SkinCase& c : cases) {
    ApplySkin(c.skin, c.colour);
    const SkinRecord& skin = Fg().CurrentSkin;
    EXPECT_EQ(skin.Number, c.number);
    EXPECT_EQ(skin.BackColor, c.back) << c.number;
    EXPECT_EQ(skin.TextColor, c.text) << c.number;
    EXPECT_EQ(skin.ColorOnly, c.colour_only) << c.number;
  }
}

// Red and blue change places, as a COLORREF holds blue in its high byte: 0xDD9B59 becomes 0x599BDD
// under an alpha of 255 by default. An alpha of 100 gives 0x64.
TEST_F(FrameTest, ToArgbPutsAlphaAboveRedGreenBlue) {
  EXPECT_EQ(ToArgb(0xDD9B59), 0xFF599BDDu);
  EXPECT_EQ(ToArgb(0x000000, 100), 0x64000000u);
  EXPECT_EQ(ToArgb(0xFFFFFF), 0xFFFFFFFFu);
}

TEST_F(FrameTest, SavedSkinComesBackWhenAttachLeavesBothOut) {
  const Text path = ConfigPath();
  std::remove(path.c_str());
  Attach();
  frame_.SaveSkin();
  EXPECT_EQ(ReadIniText(path, "Skin", "BackGround"), "5");
  // The colour is saved in decimal: 14523225 is 0xDD9B59, the back colour of skin 5.
  EXPECT_EQ(ReadIniText(path, "Skin", "BackColor"), "14523225");
  // Replaces the live skin, so the 5 found after the next Attach can only have come from the file.
  ApplySkin({}, COLORREF{0});
  frame_.Attach(window_, "", kWidth, kHeight, false, true, false, true, false, {}, {});
  EXPECT_EQ(Fg().CurrentSkin.Number, 5);
  // A custom colour of 0 saved with skin 0 comes back as skin 1.
  ApplySkin({}, COLORREF{0});
  frame_.SaveSkin();
  frame_.Attach(window_, "", kWidth, kHeight, false, true, false, true, false, {}, {});
  EXPECT_EQ(Fg().CurrentSkin.Number, 1);
  std::remove(path.c_str());
}

// Tests run side by side: a skin saved by one must not reach another through a shared file.
TEST_F(FrameTest, EachTestHasAProgramFolderOfItsOwn) {
  const std::string folder = ProgramDirectory();
  EXPECT_EQ(ConfigPath(), folder + "/Config.ini");
  EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
  // canonical() throws for a path that does not exist, so this also needs the folder to be there.
  // /proc/self/exe resolves to the test binary, whose folder all the tests would otherwise share.
  EXPECT_NE(std::filesystem::canonical(folder), std::filesystem::canonical("/proc/self/exe").parent_path());
}

TEST_F(FrameTest, PagesSitInThePageBarAndOnlyTheSelectedOneIsShown) {
  Attach();
  HWND home = AddPage("Tavrel");
  HWND ip = AddPage(GBK("IP查询"));
  HWND mobile = AddPage(GBK("手机地址"));
  // Tabs are 76 pixels apart: the second starts at 85 and the third at 161.
  EXPECT_EQ(Fg().Tab(3).Rect.x, 161);
  EXPECT_FLOAT_EQ(Fg().Tab(3).CaptionBox.X, 170);
  EXPECT_EQ(GetParent(home), Fg().PageContainer.Handle());
  // The page was added as "Tavrel": spaces are ignored when a page is looked up by caption.
  frame_.SelectPage("Tav rel");
  Pump();
  EXPECT_TRUE(IsWindowVisible(home));
  RECT shown{};
  GetClientRect(home, &shown);
  EXPECT_EQ(shown.right, kWidth - 8);
  Click(120, 60);
  EXPECT_EQ(Fg().ShownPage, ip);
  EXPECT_TRUE(IsWindowVisible(ip));
  EXPECT_FALSE(IsWindowVisible(home));
  EXPECT_EQ(Fg().Tab(2).State, 2);
  EXPECT_EQ(Fg().Tab(1).State, 0);
  // The last page moves into slot 2. Its tab shifts by 76, from 161 to 85, but its caption box by
  // only 74, from 170 to 96, so the box cannot be moved by the tab's own distance.
  frame_.RemovePage(GBK("IP查询"));
  EXPECT_EQ(Fg().PageCount, 2);
  EXPECT_EQ(Fg().Tab(2).Rect.x, 85);
  EXPECT_FLOAT_EQ(Fg().Tab(2).CaptionBox.X, 96);
  EXPECT_EQ(Fg().Tab(2).Page, mobile);
}

int tab_clicks = 0;
// Adds the index instead of counting, so a total of 3 means that tab 3 reported once; a second run
// would make it 6.
void CountTabClick(int index) { tab_clicks += index; }

TEST_F(FrameTest, ClickingTheSelectedTabAgainRunsNoHandler) {
  Attach();
  tab_clicks = 0;
  // The inner AddPage is the fixture's and runs first, as an argument, so "pageA" is tab 1 and "A"
  // is tab 2 with the same page window.
  frame_.AddPage("A", ByteSet(), AddPage("pageA"), {});
  frame_.AddPage("B", ByteSet(), nullptr, CountTabClick);
  Click(120, 60);  // tab 2 of "pageA"'s own tab and "A": the third tab is "B"
  Click(200, 60);
  EXPECT_EQ(tab_clicks, 3);
  Click(200, 60);
  EXPECT_EQ(tab_clicks, 3);
}

// No Pump stands between SetStatusText and the pixel reads, so the text must be drawn inside the
// call itself and not by a later WM_PAINT.
TEST_F(FrameTest, StatusTextIsDrawnAtOnceAndKeptForTheNextFullPaint) {
  Attach(1, {});
  frame_.SetStatusText(GBK("查询完毕."), COLORREF{0x0000FF});
  EXPECT_EQ(CurrentStatusText(), GBK("查询完毕."));
  bool red = false;
  for (int x = 6; x < 60 && !red; ++x)
    for (int y = kHeight - 21; y < kHeight - 6 && !red; ++y) red = Near(Pixel(x, y), 0x0000FF, 60);
  EXPECT_TRUE(red) << "the text shows in the colour given";
  // Drawing an empty text must also wipe the old one: the row that held it is back to the plain
  // colour of skin 1.
  frame_.SetStatusText("", {});
  for (int x = 6; x < 60; x += 3) EXPECT_TRUE(Near(Pixel(x, kHeight - 14), 0xDEA64D)) << x;
}

// FadeAlpha above 255 marks the end of the fade. Both readings are taken beside the pointer at the
// same pixel, and leaving for the empty header must bring the first colour back almost exactly.
TEST_F(FrameTest, HoverFadesTheCloseButtonInAndLeavingRestoresIt) {
  Attach();
  const int x = kWidth - 30, y = 12;
  const COLORREF before = Pixel(x - 8, y - 4);
  Move(x, y);
  // Until the fade has run its course, however late a loaded machine runs its timer.
  for (int i = 0; i < 3000 && Fg().FadeAlpha <= 255; ++i) win32::RunMessagesFor(10);
  const COLORREF hovered = Pixel(x - 8, y - 4);
  EXPECT_EQ(Fg().Button(1).State, 1);
  EXPECT_GT(Fg().FadeAlpha, 255);
  EXPECT_FALSE(Near(hovered, before, 20)) << std::hex << before << " " << hovered;
  Move(300, 50);
  EXPECT_TRUE(Near(Pixel(x - 8, y - 4), before, 4)) << std::hex << before << " " << Pixel(x - 8, y - 4);
}

// The close button fades in 5 alpha a tick: 51 ticks to opaque, one more at 260, and the tick
// after that, which starts above 255, stops the timer.
TEST_F(FrameTest, TheCloseButtonFadesInOverFiftyThreeTicks) {
  Attach();
  const int x = kWidth - 30, y = 12;
  const COLORREF before = Pixel(x - 8, y - 4);
  Move(x, y);
  ASSERT_EQ(Fg().Button(1).State, 1);
  const int start = Fg().FadeAlpha;  // 0, or 5 when a loaded machine ran a tick already
  int ticks = 0;
  for (bool stopping = false; !stopping && ticks < 100; ++ticks) {
    const int alpha = Fg().FadeAlpha;
    stopping = alpha > 255;
    FadeStep();
    EXPECT_EQ(Fg().FadeAlpha, alpha + 5) << "tick " << ticks;
  }
  EXPECT_EQ(start / 5 + ticks, 53);
  EXPECT_FALSE(KillTimer(window_, kFadeTimerId)) << "the last tick stopped the timer";
  EXPECT_FALSE(Near(Pixel(x - 8, y - 4), before, 40)) << "the hover picture shows";
}

TEST_F(FrameTest, PaintsAndHoversLeaveNoObjectBehind) {
  Attach();
  AddPage("Tavrel");
  AddPage("B");
  frame_.SelectPage("Tavrel");
  Pump();
  // Counted after the frame and its pages are set up, so only what painting and hovering create
  // can change the totals.
  const int gdi = win32::LiveGdiObjectCount();
  const int gdiplus = gdiplus::LiveGdiplusObjectCount();
  for (int round = 0; round < 5; ++round) {
    RepaintFrame();
    // The pointer visits tab 2, the close button, the skin button and the page area, so each kind
    // of hover starts and ends in every round.
    Move(120, 60);
    Move(kWidth - 30, 12);
    Move(kWidth - 20, 90);
    Move(300, 300);
    frame_.SetStatusText("x", {});
  }
  // Gives the fade timer time to tick before the objects are counted again.
  win32::RunMessagesFor(100);
  EXPECT_EQ(win32::LiveGdiObjectCount(), gdi);
  EXPECT_EQ(gdiplus::LiveGdiplusObjectCount(), gdiplus);
}

// Icon and size grip are decoded by each full paint and let go before it returns.
TEST_F(FrameTest, AFullPaintKeepsNoDecodedPictureOnceItEnds) {
  frame_.Attach(window_, std::string(TAVREL_PROGRAM_DIR) + "/ico.png", kWidth, kHeight, false, true, false, true,
                /*resizable=*/true, 5, {});
  Pump();
  const auto icon_and_grip = [&] {
    std::vector<COLORREF> pixels;
    for (POINT at : {POINT{14, 11}, POINT{18, 15}, POINT{22, 19}, POINT{kWidth - 9, kHeight - 11}})
      pixels.push_back(Pixel(at.x, at.y));
    return pixels;
  };
  EXPECT_TRUE(Fg().ScratchImage.IsEmpty());
  const std::vector<COLORREF> first = icon_and_grip();
  const int gdiplus = gdiplus::LiveGdiplusObjectCount();
  RepaintFrame();
  EXPECT_TRUE(Fg().ScratchImage.IsEmpty());
  EXPECT_EQ(gdiplus::LiveGdiplusObjectCount(), gdiplus);
  EXPECT_EQ(icon_and_grip(), first) << "the second paint shows the same icon and grip";
}

// The press that closes the chooser is not swallowed: at (120, 60) it also selects tab 2. The
// chooser opens on its first tab with thumbnail 5 marked, because skin 5 is in use, and its corner
// is at screen (510, 149).
TEST_F(FrameTest, TheSkinButtonOpensTheChooserBelowItAndAPressElsewhereClosesIt) {
  Attach();
  AddPage("Tavrel");
  AddPage("B");
  frame_.SelectPage("Tavrel");
  Click(kWidth - 20, 90);
  ASSERT_TRUE(IsWindowLoaded("SkinChooser"));
  EXPECT_EQ(Fg().Button(6).State, 2);
  EXPECT_EQ(Fg().Tab(2).State, 5);
  RECT chooser{};
  GetWindowRect(WindowHandle("SkinChooser"), &chooser);
  EXPECT_EQ(chooser.left, kLeft + kWidth - 223);
  EXPECT_EQ(chooser.top, kTop + 99);
  EXPECT_EQ(Fg().ChooserTabAt(1).State, 2);
  EXPECT_EQ(Fg().Thumbnail(5).State, 2);
  Click(120, 60);
  EXPECT_FALSE(IsWindowLoaded("SkinChooser"));
  EXPECT_EQ(Fg().Button(6).State, 0);
  EXPECT_EQ(Fg().Tab(1).State, 0);
  EXPECT_EQ(Fg().Tab(2).State, 2);
}

TEST_F(FrameTest, ChoosingAThumbnailOrASwatchRepaintsTheFrame) {
  Attach();
  Click(kWidth - 20, 90);
  ASSERT_TRUE(IsWindowLoaded("SkinChooser"));
  ClickChooser(6 + 10, 76 + 10);  // thumbnail 4
  EXPECT_EQ(Fg().CurrentSkin.Number, 4);
  EXPECT_EQ(Fg().Thumbnail(4).State, 3);
  EXPECT_EQ(Fg().Thumbnail(5).State, 0);
  EXPECT_TRUE(Near(Pixel(300, 430), 0xD7A162));
  ClickChooser(50, 10);  // colours tab
  EXPECT_EQ(Fg().ChooserTabAt(2).State, 2);
  ClickChooser(23 + 5, 52 + 5);  // swatch 14
  EXPECT_EQ(Fg().CurrentSkin.BackColor, 0x005496u);
  EXPECT_EQ(Fg().CurrentSkin.Number, 0);
  EXPECT_TRUE(Near(Pixel(300, 430), 0x005496));
  EXPECT_TRUE(Near(Pixel(560, 60), 0x005496));
}

TEST_F(FrameTest, OpeningAndClosingTheChooserLeavesNoObjectBehind) {
  Attach();
  // One round before counting, so objects made at the first opening and kept afterwards are not
  // taken for a leak.
  Click(kWidth - 20, 90);
  Click(300, 50);
  const int gdi = win32::LiveGdiObjectCount();
  const int gdiplus = gdiplus::LiveGdiplusObjectCount();
  for (int round = 0; round < 4; ++round) {
    Click(kWidth - 20, 90);
    Click(300, 50);
  }
  EXPECT_EQ(win32::LiveGdiObjectCount(), gdi);
  EXPECT_EQ(gdiplus::LiveGdiplusObjectCount(), gdiplus);
}

}  // namespace
}  // namespace frame_test

namespace frame_test {
namespace {

TEST_F(FrameTest, DraggingTheHeaderMovesTheWindow) {
  Attach();
  Press(300, 50);
  Move(340, 70);
  Release(340, 70);
  RECT rect{};
  GetWindowRect(window_, &rect);
  EXPECT_EQ(rect.left, kLeft + 40);
  EXPECT_EQ(rect.top, kTop + 20);
  BOOL full = FALSE;
  SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
  // Set to TRUE first, so that a drag which switched the setting off and did not restore it would
  // show. The user's own value is put back at the end.
  SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, TRUE, nullptr, 0);
  Press(300, 50);
  Release(300, 50);
  BOOL after = FALSE;
  SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &after, 0);
  EXPECT_TRUE(after);
  SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, full, nullptr, 0);
}

// A press in the edge zone must not fall through to the header's behaviour and drag the window
// either.
TEST_F(FrameTest, ANonResizableFrameNeitherMovesNorResizesFromItsRightEdge) {
  Attach();
  Press(kWidth - 2, 200);
  Move(kWidth + 40, 200);
  Release(kWidth + 40, 200);
  RECT rect{};
  GetWindowRect(window_, &rect);
  EXPECT_EQ(rect.left, kLeft);
  EXPECT_EQ(rect.right - rect.left, kWidth);
}

// The edge is grabbed at 631 and dropped at 673, so the window grows by 42 to 675, and the close
// button follows to 627.
TEST_F(FrameTest, AResizableFrameGrowsFromItsRightEdge) {
  Attach(5, {}, true);
  Move(kWidth - 2, 200);
  Press(kWidth - 2, 200);
  Move(kWidth + 40, 200);
  Release(kWidth + 40, 200);
  RECT rect{};
  GetWindowRect(window_, &rect);
  EXPECT_EQ(rect.right - rect.left, kWidth + 42);
  EXPECT_EQ(Fg().FrameState.Width, kWidth + 42);
  EXPECT_EQ(Fg().Button(1).Rect.x, kWidth + 42 - 48);
}

int maximize_runs = 0;
void CountMaximize() { ++maximize_runs; }

// Restoring runs no handler, so the count stays at 1 after the second click. Setting a help
// handler on a frame without a help button must not land in another button's slot.
TEST_F(FrameTest, TheMaximizeButtonTogglesAndRunsItsHandlerOnlyToMaximize) {
  frame_.Attach(window_, "", kWidth, kHeight, true, true, false, false, false, 5, {});
  frame_.SetMaximizeHandler(CountMaximize);
  frame_.SetHelpHandler(CountMaximize);  // no help button: nothing changes
  maximize_runs = 0;
  const POINT centre{kWidth - 73 + 12, 12};
  Click(centre.x, centre.y);
  EXPECT_EQ(maximize_runs, 1);
  EXPECT_TRUE(IsZoomed(window_));
  EXPECT_EQ(Fg().Maximized, 1);
  // Maximizing changes the width, so the button's place is worked out again from its right-edge
  // offset.
  const int w = Fg().FrameState.Width;
  Click(w - 73 + 12, 12);
  EXPECT_EQ(maximize_runs, 1);
  EXPECT_FALSE(IsZoomed(window_));
  EXPECT_EQ(Fg().Maximized, 0);
}

TEST_F(FrameTest, APressOnAButtonReleasedElsewhereRunsNothing) {
  frame_.Attach(window_, "", kWidth, kHeight, true, false, false, false, false, 5, {});
  frame_.SetMaximizeHandler(CountMaximize);
  maximize_runs = 0;
  Press(kWidth - 73 + 12, 12);
  EXPECT_EQ(Fg().Button(2).State, 2);
  Release(300, 50);
  EXPECT_EQ(maximize_runs, 0);
  EXPECT_EQ(Fg().Button(2).State, 0);
}

}  // namespace
}  // namespace frame_test

namespace frame_test {
namespace {

TEST_F(FrameTest, AHoveredTabReturnsToNormalWhenTheMouseLeavesTheWindow) {
  Attach();
  AddPage("A");
  AddPage("B");
  frame_.SelectPage("A");
  Pump();
  const COLORREF plain = Pixel(120, 40);
  Move(120, 40);
  EXPECT_EQ(Fg().Tab(2).State, 1);
  EXPECT_FALSE(Near(Pixel(120, 40), plain, 8)) << "the hover overlay shows";
  // A screen point, unlike those given to Move: (900, 700) lies outside the window, which spans
  // (100, 50) to (733, 492).
  win32::InjectMouse(win32::MouseAction::move, 900, 700);
  Pump();
  EXPECT_EQ(Fg().Tab(2).State, 0);
  EXPECT_TRUE(Near(Pixel(120, 40), plain, 2));
}

// The chooser picks its opening tab from the current skin: number 0, a custom colour, leads to the
// colours.
TEST_F(FrameTest, WithACustomColourTheChooserOpensOnTheColoursTab) {
  Attach({}, COLORREF{0x005496});
  EXPECT_EQ(Fg().CurrentSkin.Number, 0);
  Click(kWidth - 20, 90);
  ASSERT_TRUE(IsWindowLoaded("SkinChooser"));
  EXPECT_EQ(Fg().ChooserTabAt(2).State, 2);
  EXPECT_EQ(Fg().ChooserTabAt(1).State, 0);
  EXPECT_EQ(Fg().Swatch(14).Rect.x, 23);
  EXPECT_EQ(Fg().Swatch(14).Rect.y, 52);
  EXPECT_EQ(Fg().Swatch(3).Color, 0x006774u);
}

// The swatch picked last shows its mark again when the chooser opens once more.
TEST_F(FrameTest, ThePickedSwatchShowsSelectedWhenTheChooserOpensAgain) {
  Attach();
  const auto swatch_pixels = [&](int j) {
    const PixelRect& r = Fg().Swatch(j).Rect;
    std::vector<COLORREF> pixels;
    for (int y = r.y; y < r.y + 18; ++y)
      for (int x = r.x; x < r.x + 18; ++x) pixels.push_back(display::CaptureWindowPixel(WindowHandle("SkinChooser"), x, y));
    return pixels;
  };
  for (int j : {84, 1}) {
    SCOPED_TRACE(j);
    Click(kWidth - 20, 90);
    ASSERT_TRUE(IsWindowLoaded("SkinChooser"));
    if (Fg().ChooserTabAt(2).State != 2) ClickChooser(50, 10);  // the colours tab
    ASSERT_EQ(Fg().ChooserTabAt(2).State, 2);
    const std::vector<COLORREF> plain = swatch_pixels(j);
    const PixelRect& r = Fg().Swatch(j).Rect;
    ClickChooser(r.x + 8, r.y + 8);
    ASSERT_EQ(Fg().CurrentSkin.BackColor, Fg().Swatch(j).Color);
    const std::vector<COLORREF> marked = swatch_pixels(j);
    ASSERT_NE(marked, plain);
    Click(300, 50);  // closes the chooser
    ASSERT_FALSE(IsWindowLoaded("SkinChooser"));
    Click(kWidth - 20, 90);
    ASSERT_TRUE(IsWindowLoaded("SkinChooser"));
    EXPECT_EQ(Fg().ChooserTabAt(2).State, 2) << "a custom colour opens the colours tab";
    EXPECT_EQ(swatch_pixels(j), marked);
    Click(300, 50);
  }
}

// An unselected tab stays in state 5 under the pointer. Closing the chooser returns it to 0 and
// the selected one to 2.
TEST_F(FrameTest, WhileTheChooserIsOpenTabsShowNoHover) {
  Attach();
  AddPage("A");
  AddPage("B");
  frame_.SelectPage("A");
  Click(kWidth - 20, 90);
  Move(120, 40);
  EXPECT_EQ(Fg().Tab(2).State, 5);
  Click(500, 60);  // in the page bar, off every tab: the chooser closes
  EXPECT_FALSE(IsWindowLoaded("SkinChooser"));
  EXPECT_EQ(Fg().Tab(2).State, 0);
  EXPECT_EQ(Fg().Tab(1).State, 2);
}

}  // namespace
}  // namespace frame_test

namespace frame_test {
namespace {

int close_runs = 0;
void CountClose() { ++close_runs; }

// Without the capture, a release over the page would go to the page's window and leave the button
// pressed. The page is selected so that a real child window lies under (300, 300). The final click
// shows that the cancelled presses left the button working.
TEST_F(FrameTest, APressOnATitleButtonKeepsTheMouseUntilItsReleaseWhereverThatLands) {
  Attach();
  AddPage("A");
  frame_.SelectPage("A");
  frame_.SetCloseHandler(CountClose);
  close_runs = 0;
  const POINT close = CloseButtonCentre();
  const POINT off_the_button[] = {{300, 300}, {kWidth + 80, 200}};  // over the page; off the window
  for (const POINT& at : off_the_button) {
    Press(close.x, close.y);
    EXPECT_EQ(Fg().Button(1).State, 2);
    EXPECT_EQ(GetCapture(), window_);
    Move(at.x, at.y);
    Release(at.x, at.y);
    EXPECT_EQ(Fg().Button(1).State, 0) << at.x;
    EXPECT_EQ(GetCapture(), nullptr) << at.x;
    EXPECT_EQ(close_runs, 0) << at.x;
  }
  Click(close.x, close.y);  // still a close button, not the start of a window move
  EXPECT_EQ(close_runs, 1);
  EXPECT_TRUE(ProgramEnded());
}

TEST_F(FrameTest, APressCancelledByCaptureLossReturnsTheButtonToNormal) {
  frame_.Attach(window_, "", kWidth, kHeight, true, false, false, false, false, 5, {});
  frame_.SetMaximizeHandler(CountMaximize);
  maximize_runs = 0;
  const POINT maximize{kWidth - 73 + 12, 12};
  HWND other = AddPage("other");
  Press(maximize.x, maximize.y);
  ASSERT_EQ(Fg().Button(2).State, 2);
  // SetCapture sends WM_CAPTURECHANGED to the window that loses the mouse before it returns, so
  // the state is checked without a Pump.
  SetCapture(other);
  EXPECT_EQ(Fg().Button(2).State, 0);
  ReleaseCapture();
  Release(maximize.x, maximize.y);
  EXPECT_EQ(maximize_runs, 0) << "a cancelled press runs nothing";
  Click(maximize.x, maximize.y);
  EXPECT_EQ(maximize_runs, 1) << "the next press is a press again";
}

// Slots 1 to 3 are taken by close, minimize and menu, so the point at 510 + 12 is in empty slot 4.
// KillTimer returns FALSE when the window has no such timer, which is how the test learns that
// FadeStep has already stopped it. FadeStep is called directly to stand for a tick.
TEST_F(FrameTest, TheFadeTimerStopsOnceNoButtonFades) {
  struct HoverCase {
    const char* what;
    POINT hover;
    POINT then;  // where the mouse goes before the next tick
  };
  const HoverCase cases[] = {
      {"an empty slot 4", {kWidth - 123 + 12, 12}, {kWidth - 123 + 12, 12}},
      {"the close button, left early", {kWidth - 30, 12}, {300, 50}},
  };
  Attach();
  for (const HoverCase& c : cases) {
    Move(c.hover.x, c.hover.y);
    Move(c.then.x, c.then.y);
    FadeStep();  // the next tick
    EXPECT_FALSE(KillTimer(window_, kFadeTimerId)) << c.what << ": the timer is still running";
    Move(300, 50);
  }
  Move(kWidth - 30, 12);
  for (int tick = 0; tick < 60; ++tick) FadeStep();  // a fade that runs to its end
  EXPECT_EQ(Fg().Button(1).State, 1);
  EXPECT_FALSE(KillTimer(window_, kFadeTimerId));
}

TEST_F(FrameTest, TheChooserIsShownAtTheScreenRectangleTheFrameGivesIt) {
  Attach();
  Click(kWidth - 20, 90);
  HWND chooser = WindowHandle("SkinChooser");
  ASSERT_NE(chooser, nullptr);
  RECT shown{};
  bool visible = false;
  // Asks the display what it is showing, not the window where it believes it is.
  ASSERT_TRUE(display::CurrentDisplay().ShownWindow(chooser, &shown, &visible));
  EXPECT_TRUE(visible);
  EXPECT_EQ(shown.left, kLeft + kWidth - 223);
  EXPECT_EQ(shown.top, kTop + 99);
  EXPECT_EQ(shown.right - shown.left, 218);
  EXPECT_EQ(shown.bottom - shown.top, 173);
  // Its items keep the mouse from press to release too.
  POINT thumbnail{6 + 10, 76 + 10};
  ClientToScreen(chooser, &thumbnail);
  win32::InjectMouse(win32::MouseAction::move, thumbnail.x, thumbnail.y);
  win32::InjectMouse(win32::MouseAction::down, thumbnail.x, thumbnail.y);
  Pump();
  EXPECT_EQ(GetCapture(), chooser);
  // Screen (20, 20) is outside both windows. Unlike a title button, a thumbnail pressed and
  // released elsewhere still takes effect.
  win32::InjectMouse(win32::MouseAction::up, 20, 20);
  Pump();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Fg().CurrentSkin.Number, 4);
}

}  // namespace
}  // namespace frame_test

namespace frame_test {
namespace {

TEST_F(FrameTest, EachThumbnailIsTheWholeSkinFillingItsBox) {
  Attach();
  Click(kWidth - 20, 90);
  HWND chooser = WindowHandle("SkinChooser");
  ASSERT_NE(chooser, nullptr);
  for (int i = 1; i <= 9; ++i) {
    const PixelRect& box = Fg().Thumbnail(i).Rect;
    // Near the top, in the middle and near the bottom: a picture filling only part of its box
    // would leave the chooser's white background at one of them.
    for (int y : {box.y + 5, box.y + box.height / 2, box.y + box.height - 6}) {
      const COLORREF seen = display::CaptureWindowPixel(chooser, box.x + 20, y);
      EXPECT_FALSE(Near(seen, 0xFFFFFF, 40)) << "thumbnail " << i << " row " << y - box.y << std::hex << " " << seen;
    }
  }
}

}  // namespace
}  // namespace frame_test

namespace frame_test {
namespace {

// A click in the page leaves the chooser open, while one in the header or page bar closes it. The
// probed point, screen (610, 229), lies inside both windows, so WindowFromPoint tells which is on
// top.
TEST_F(FrameTest, TheChooserStaysAboveTheFrameWhenThePageIsClicked) {
  Attach();
  AddPage("A");
  frame_.SelectPage("A");
  Click(kWidth - 20, 90);
  HWND chooser = WindowHandle("SkinChooser");
  ASSERT_NE(chooser, nullptr);
  Click(100, 300);  // in the page: the framed window is activated, the chooser stays open
  ASSERT_TRUE(IsWindowLoaded("SkinChooser"));
  EXPECT_EQ(GetActiveWindow(), window_);
  POINT inside{100, 80};
  ClientToScreen(chooser, &inside);
  EXPECT_EQ(WindowFromPoint(inside), chooser);
}

}  // namespace
}  // namespace frame_test
