// The real program with the SDL display on an X server of the test's own: input through
// XTEST, geometry and pixels read back from X and set against the headless picture.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/near_colour.h"
#include "../support/png_probe.h"
#include "../support/program_session.h"
#include "x_server.h"

namespace {

using x_test::WaitUntil;
using x_test::XServer;
using x_test::XWindow;

constexpr int kWidth = 633;
constexpr int kHeight = 442;
constexpr int kPaintedRows = kHeight - 2;  // the frame never paints its last two rows
constexpr std::uint32_t kSkin1 = 0x4DA6DE;  // skin 1's colour as the screen shows it (RGB)

// `tavrel` copied into the headless session's program folder, beside its ico.png and the
// Config.ini that points at the session's stand-in, and run on the test's X server.
class RealProgram {
 public:
  RealProgram(const std::string& x_display, const std::string& directory) {
    std::filesystem::copy_file(TAVREL_PROGRAM, directory + "/tavrel");
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      setenv("DISPLAY", x_display.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      // What the program says on its way out (a sanitizer's report) is kept for the test.
      const int errors = open((directory + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (errors >= 0) dup2(errors, 2);
      setenv("LSAN_OPTIONS", "suppressions=" TAVREL_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0", 0);
      const std::string exe = directory + "/tavrel";
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~RealProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0) return true;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
  }
  // What the program wrote to its standard error.
  static std::string Errors(const std::string& directory) {
    std::ifstream file(directory + "/stderr.txt");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // The exit code once the program has ended by itself; -2 while it still runs.
  int ExitCode() { return Running() ? -2 : exit_code_; }

 private:
  pid_t pid_ = -1;
  int exit_code_ = -1;
};

// The headless program's picture of its main window, from the driver.
testing_support::PngImage HeadlessPicture(testing_support::ProgramSession& session) {
  testing_support::PngImage image;
  const std::string path = session.directory() + "/headless.png";
  EXPECT_EQ(session.One({"screenshot", path}), "ok");
  EXPECT_TRUE(testing_support::LoadPng(path, &image));
  return image;
}

class ProgramOnX : public ::testing::Test {
 protected:
  // The window manager the program runs under; none here.
  virtual std::string Manager() const { return ""; }

  void SetUp() override {
    if (!x_.Start()) GTEST_SKIP() << "no Xvfb with XTEST to start";
    if (!Manager().empty()) {
      ASSERT_TRUE(x_.StartWindowManager(Manager())) << Manager() << " does not start (scripts/install-deps)";
    }
    x_.MoveMouse(1270, 790);  // off where the window will be, so nothing starts hovered
    ASSERT_EQ(headless_.One({"start"}), "ok");
    program_ = std::make_unique<RealProgram>(x_.name(), headless_.directory());
    ASSERT_TRUE(WaitUntil([&] { return (main_ = x_.Named("Tavrel")).viewable; })) << "the main window is never mapped";
    // Input waits for the program's first whole picture, so that it lands on a program at rest.
    headless_picture_ = HeadlessPicture(headless_);
    ASSERT_EQ(headless_picture_.width, kWidth);
    shows_headless_picture_ = WaitUntil([&] { return DifferingPixels(headless_picture_, kPaintedRows) == 0; });
  }

  // Client point of the main window on the screen.
  int X(int x) const { return main_.x + x; }
  int Y(int y) const { return main_.y + y; }

  // Rows of the main window as the screen shows them that differ from the headless picture.
  int DifferingPixels(const testing_support::PngImage& headless, int rows) {
    std::vector<std::uint32_t> shown = x_.Grab(main_.x, main_.y, kWidth, rows);
    if (shown.size() != static_cast<std::size_t>(kWidth) * rows) return -1;
    int differing = 0;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < kWidth; ++x)
        differing += shown[static_cast<std::size_t>(y) * kWidth + x] != (headless.At(x, y) & 0xFFFFFF);
    return differing;
  }

  // Client points of the frame's own items.
  struct Point {
    int x, y;
  };
  Point SkinButton() const { return Point{X(kWidth - 20), Y(90)}; }
  Point TrainTab() const { return Point{X(313 + 38), Y(60)}; }
  Point CloseButton() const { return Point{X(kWidth - 48 + 18), Y(12)}; }

  // The chooser opens below the skin button: a popup to X (kept by no window manager), at its
  // place beside the frame's right edge.
  void ChooserOpensAtItsPlace() {
    x_.Click(SkinButton().x, SkinButton().y);
    XWindow chooser;
    ASSERT_TRUE(WaitUntil([&] { return (chooser = x_.ViewableOfSize(218, 173)).viewable; }))
        << "no chooser is mapped beside the main window";
    EXPECT_TRUE(x_.OverrideRedirect(chooser.id)) << "the chooser is left to the window manager";
    EXPECT_EQ(chooser.x, main_.x + kWidth - 223);
    EXPECT_EQ(chooser.y, main_.y + 99);
    EXPECT_TRUE(ScreenShows(chooser.x + 6 + 33, chooser.y + 33 + 21, kSkin1)) << "the chooser is not seen on top";
    // A press in the page beside it activates the main window (a manager raises it too): the
    // chooser stays above its owner.
    const std::uint32_t page = x_.PixelAt(X(100), Y(300));
    x_.Click(X(100), Y(300));
    EXPECT_TRUE(WaitUntil([&] { return x_.PixelAt(X(100), Y(300)) == page && x_.Describe(chooser.id).viewable; }));
    EXPECT_TRUE(ScreenShows(chooser.x + 6 + 33, chooser.y + 33 + 21, kSkin1)) << "the chooser goes below its owner";
  }

  // A press on the train page's tab shows the page (and closes a chooser that is open).
  testing::AssertionResult TrainPageShows() {
    const int from_x = X(56), boxes_y = Y(125);
    const std::uint32_t before = x_.PixelAt(from_x, boxes_y);
    x_.Click(TrainTab().x, TrainTab().y);
    if (WaitUntil([&] { return x_.PixelAt(from_x, boxes_y) != before; })) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the train page never shows";
  }

  testing::AssertionResult CloseEndsTheProgram() {
    x_.Click(CloseButton().x, CloseButton().y);
    if (!WaitUntil([&] { return !program_->Running(); }))
      return testing::AssertionFailure() << "close leaves it running";
    if (program_->ExitCode() != 0) return testing::AssertionFailure() << "exit code " << program_->ExitCode();
    return EndedCleanly();
  }

  bool ScreenShows(int x, int y, std::uint32_t rgb) {
    return WaitUntil([&] { return x_.PixelAt(x, y) == rgb; });
  }

  // No sanitizer spoke as the program ended.
  testing::AssertionResult EndedCleanly() {
    const std::string errors = RealProgram::Errors(headless_.directory());
    if (errors.find("Sanitizer") == std::string::npos && errors.find("runtime error") == std::string::npos)
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << errors;
  }

  void TearDown() override {
    if (!HasFailure()) return;
    const std::string path = testing::TempDir() + "x_" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
    if (x_.SaveScreen(path)) std::printf("the screen at the failure: %s\n", path.c_str());
  }

  XServer x_;
  testing_support::ProgramSession headless_;
  std::unique_ptr<RealProgram> program_;
  XWindow main_;
  testing_support::PngImage headless_picture_;
  bool shows_headless_picture_ = false;
};

TEST_F(ProgramOnX, TheMainWindowShowsTheHeadlessPictureAndTheChooserOpensBelowTheSkinButton) {
  EXPECT_EQ(main_.x, 50);
  EXPECT_EQ(main_.y, 50);
  EXPECT_EQ(main_.width, kWidth);
  EXPECT_EQ(main_.height, kHeight);
  EXPECT_TRUE(shows_headless_picture_) << DifferingPixels(headless_picture_, kPaintedRows)
                                       << " pixels differ from the headless picture";

  x_.Click(X(kWidth - 20), Y(90));  // the skin button
  XWindow chooser;
  ASSERT_TRUE(WaitUntil([&] { return (chooser = x_.ViewableOfSize(218, 173)).viewable; })) << "no chooser is mapped";
  EXPECT_EQ(chooser.x, main_.x + kWidth - 223);
  EXPECT_EQ(chooser.y, main_.y + 99);
  // Skin 1's thumbnail is its colour: the chooser is seen, above the main window.
  EXPECT_TRUE(ScreenShows(chooser.x + 6 + 33, chooser.y + 33 + 21, kSkin1))
      << std::hex << x_.PixelAt(chooser.x + 39, chooser.y + 54);

  x_.Click(X(100), Y(300));  // in the page, beside the chooser: the main window is activated
  x_.MoveMouse(1270, 790);
  EXPECT_TRUE(WaitUntil([&] { return x_.PixelAt(X(100), Y(300)) != 0 && x_.Describe(chooser.id).viewable; }));
  EXPECT_TRUE(ScreenShows(chooser.x + 6 + 33, chooser.y + 33 + 21, kSkin1)) << "the chooser stays above";

  const std::uint32_t header_before = x_.PixelAt(X(560), Y(60));
  ASSERT_NE(header_before, kSkin1);
  x_.Click(chooser.x + 6 + 33, chooser.y + 33 + 21);  // thumbnail 1
  EXPECT_TRUE(ScreenShows(X(560), Y(60), kSkin1)) << "the header on the screen takes the chosen skin";
}

TEST_F(ProgramOnX, ASlidOffPressOnCloseLeavesItRunningAndAClickOnCloseEndsIt) {
  ASSERT_TRUE(shows_headless_picture_);
  const int close_x = X(kWidth - 48 + 18), close_y = Y(12);
  const int button_x = X(kWidth - 48), button_y = Y(4);
  const std::vector<std::uint32_t> normal = x_.Grab(button_x, button_y, 37, 18);

  x_.MoveMouse(close_x, close_y);
  x_.Button(true);
  x_.MoveMouse(X(300), Y(300));  // slides off into the page
  x_.Button(false);
  EXPECT_TRUE(WaitUntil([&] { return x_.Grab(button_x, button_y, 37, 18) == normal; }))
      << "the close button goes back to normal";
  EXPECT_TRUE(program_->Running());

  x_.Click(close_x, close_y);
  ASSERT_TRUE(WaitUntil([&] { return !program_->Running(); })) << "a click on close ends the program";
  EXPECT_EQ(program_->ExitCode(), 0);
  EXPECT_TRUE(EndedCleanly());
}

TEST_F(ProgramOnX, ChineseTypedOnTheKeyboardArrivesAsGbkAndCopiesFromOneEditBoxToAnother) {
  ASSERT_TRUE(shows_headless_picture_);
  // The train page: its two station boxes lie at (16, 115) and (120, 115), 80 x 20.
  const int from_x = X(56), to_x = X(160), boxes_y = Y(125);
  const std::uint32_t banner = x_.PixelAt(from_x, boxes_y);
  x_.Click(X(313 + 38), Y(60));
  ASSERT_TRUE(WaitUntil([&] { return x_.PixelAt(from_x, boxes_y) != banner; })) << "the train page never shows";

  x_.Click(from_x, boxes_y);
  x_.Type("北京abc");
  x_.Chord(XK_Control_L, XK_a);
  x_.Chord(XK_Control_L, XK_c);
  EXPECT_TRUE(WaitUntil([&] { return x_.Clipboard() == "北京abc"; })) << x_.Clipboard();

  x_.Click(to_x, boxes_y);
  x_.Chord(XK_Control_L, XK_v);
  x_.Type("d");
  x_.Chord(XK_Control_L, XK_a);
  x_.Chord(XK_Control_L, XK_c);
  EXPECT_TRUE(WaitUntil([&] { return x_.Clipboard() == "北京abcd"; })) << x_.Clipboard();
}

TEST_F(ProgramOnX, AfterTheChooserClosesTypingStillReachesTheEditBoxes) {
  ASSERT_TRUE(shows_headless_picture_);
  x_.Click(X(kWidth - 20), Y(90));  // the skin button
  XWindow chooser;
  ASSERT_TRUE(WaitUntil([&] { return (chooser = x_.ViewableOfSize(218, 173)).viewable; })) << "no chooser is mapped";
  ASSERT_TRUE(ScreenShows(chooser.x + 6 + 33, chooser.y + 33 + 21, kSkin1)) << "the chooser is never drawn";
  x_.Click(chooser.x + 6 + 33, chooser.y + 33 + 21);  // thumbnail 1
  ASSERT_TRUE(ScreenShows(X(560), Y(60), kSkin1));
  x_.Click(X(100), Y(300));  // in the page: the main window is active again, the chooser stays above
  ASSERT_TRUE(WaitUntil([&] { return x_.Describe(chooser.id).viewable; }));

  // A press on the train page's tab closes the chooser and shows the page.
  const int from_x = X(56), boxes_y = Y(125);
  const std::uint32_t banner = x_.PixelAt(from_x, boxes_y);
  x_.Click(X(313 + 38), Y(60));
  ASSERT_TRUE(WaitUntil([&] { return !x_.Describe(chooser.id).viewable; })) << "the chooser stays open";
  ASSERT_TRUE(WaitUntil([&] { return x_.PixelAt(from_x, boxes_y) != banner; })) << "the train page never shows";

  x_.Click(from_x, boxes_y);
  const std::vector<std::uint32_t> empty_box = x_.Grab(X(16), Y(115), 80, 20);
  x_.Type("abc");
  EXPECT_TRUE(WaitUntil([&] { return x_.Grab(X(16), Y(115), 80, 20) != empty_box; })) << "typing reaches no box";
}

// The X server goes away under the running program (Xlib then ends the process from inside
// the message loop): the program ends, and what runs at its end releases nothing into
// tables already gone.
TEST_F(ProgramOnX, LosingTheXServerEndsTheProgramWithoutAFault) {
  ASSERT_TRUE(shows_headless_picture_);
  x_.Stop();
  ASSERT_TRUE(WaitUntil([&] { return !program_->Running(); }, 60000)) << "the program outlives its display";
  EXPECT_TRUE(EndedCleanly());
}

// The same program under a window manager (or none, for the cases that differ by it), as
// users run it.
class ProgramOnXUnderAWindowManager : public ProgramOnX, public ::testing::WithParamInterface<const char*> {
 protected:
  std::string Manager() const override { return GetParam(); }
};

TEST_P(ProgramOnXUnderAWindowManager, MinimizedByItsButtonAndRestoredItTakesTabsTheChooserAndCloseAgain) {
  ASSERT_TRUE(shows_headless_picture_);
  // The pointer stays on the button until the window goes: a manager that focuses on a press
  // may hand the release on only later, where the pointer then is.
  x_.Click(X(kWidth - 61), Y(12));  // the minimize button
  ASSERT_TRUE(WaitUntil([&] { return !x_.Describe(main_.id).viewable; })) << "the window stays on the screen";
  x_.MoveMouse(1270, 790);

  x_.Map(main_.id);  // as a taskbar brings it back
  ASSERT_TRUE(WaitUntil([&] { return x_.Describe(main_.id).viewable; })) << "the window never comes back";
  main_ = x_.Describe(main_.id);
  EXPECT_EQ(main_.x, 50);
  EXPECT_EQ(main_.y, 50);
  EXPECT_TRUE(TrainPageShows());
  ChooserOpensAtItsPlace();
  EXPECT_TRUE(CloseEndsTheProgram());
}

TEST_P(ProgramOnXUnderAWindowManager, ADragByTheTitleMovesTheWindowExactlyAsFarAsThePointer) {
  ASSERT_TRUE(shows_headless_picture_);
  const int grab_x = X(510), grab_y = Y(50);  // the header, beside the tabs
  x_.MoveMouse(grab_x, grab_y);
  x_.Button(true);
  for (int step = 1; step <= 5; ++step) x_.MoveMouse(grab_x + 20 * step, grab_y + 10 * step);
  x_.Button(false);
  XWindow moved;
  EXPECT_TRUE(WaitUntil([&] {
    moved = x_.Describe(main_.id);
    return moved.x == 150 && moved.y == 100;
  })) << "the window is at " << moved.x << "," << moved.y;
  // The program has the window where X shows it: its tab takes a press there, and it stays.
  main_ = moved;
  EXPECT_TRUE(TrainPageShows());
  moved = x_.Describe(main_.id);
  EXPECT_EQ(moved.x, 150);
  EXPECT_EQ(moved.y, 100);

  // A hand drags slowly: the window keeps up with each step, so the pointer stays where it was
  // in the window throughout.
  x_.MoveMouse(X(510), Y(50));
  x_.Button(true);
  for (int step = 1; step <= 5; ++step) {
    x_.MoveMouse(X(510) + 20 * step, Y(50) + 10 * step);
    EXPECT_TRUE(WaitUntil([&] {
      moved = x_.Describe(main_.id);
      return moved.x == 150 + 20 * step && moved.y == 100 + 10 * step;
    })) << "step " << step << ": the window is at " << moved.x << "," << moved.y;
  }
  x_.Button(false);
  main_ = x_.Describe(main_.id);
  EXPECT_TRUE(CloseEndsTheProgram());
}

// A manager raises a window it is asked to raise when it gets to the request, after the
// program has raised the chooser over it: the chooser ends above its owner all the same.
TEST_P(ProgramOnXUnderAWindowManager, TheChooserStaysAboveItsOwnerRaisedLate) {
  if (Manager() == "openbox") GTEST_SKIP() << "openbox raises no window at another client's request";
  ASSERT_TRUE(shows_headless_picture_);
  x_.Click(SkinButton().x, SkinButton().y);
  XWindow chooser;
  ASSERT_TRUE(WaitUntil([&] { return (chooser = x_.ViewableOfSize(218, 173)).viewable; }));
  ASSERT_TRUE(x_.RaiseAndAwaitRestack(main_.id)) << "the main window is never raised";
  EXPECT_TRUE(WaitUntil([&] { return x_.StackedAbove(chooser.id, x_.TopLevelOf(main_.id)); }))
      << "the chooser stays below its owner";
  EXPECT_TRUE(ScreenShows(chooser.x + 6 + 33, chooser.y + 33 + 21, kSkin1)) << "the chooser is not seen on top";
}

// The frame is not resizable: the window manager is told so. A size given from outside all
// the same is followed as the window system allows (not below the frame's layout size).
TEST_P(ProgramOnXUnderAWindowManager, TheFixedFrameSaysItsSizeAndAnOutsideResizeEndsAsTheFrameAllows) {
  ASSERT_TRUE(shows_headless_picture_);
  int width = 0, height = 0;
  ASSERT_TRUE(x_.FixedSize(main_.id, &width, &height)) << "no fixed size hints";
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);

  x_.Resize(main_.id, 300, 200);
  // Grown back, the window shows black where X had cut it off until the frame paints it again.
  ASSERT_TRUE(WaitUntil([&] {
    const XWindow now = x_.Describe(main_.id);
    return now.width == kWidth && now.height == kHeight && DifferingPixels(headless_picture_, kPaintedRows) == 0;
  })) << "the window does not keep its layout size and picture";

  // openbox keeps to the hints; X alone (and twm) resize the window, and the frame follows:
  // its close button moves to the new right edge, its status bar to the new bottom. The header
  // behind the button is stretched to the window's width, so its background may round off a
  // little differently there.
  const std::vector<std::uint32_t> close_button = x_.Grab(X(kWidth - 48), Y(4), 37, 18);
  const std::uint32_t status_bar = x_.PixelAt(X(kWidth - 20), Y(kHeight - 8));
  auto close_button_at = [&](int right) {
    const std::vector<std::uint32_t> shown = x_.Grab(X(right - 48), Y(4), 37, 18);
    return shown.size() == close_button.size() &&
           std::equal(shown.begin(), shown.end(), close_button.begin(),
                      [](std::uint32_t a, std::uint32_t b) { return testing_support::Near(a, b, 4, 3); });
  };
  x_.Resize(main_.id, 800, 600);
  const int wider = Manager() == "openbox" ? kWidth : 800;
  ASSERT_TRUE(WaitUntil([&] {
    const XWindow now = x_.Describe(main_.id);
    return now.width == wider && close_button_at(wider) &&
           x_.PixelAt(X(now.width - 20), Y(now.height - 8)) == status_bar;
  })) << "the frame does not take the size X shows";
  if (wider != kWidth) {
    EXPECT_FALSE(close_button_at(kWidth)) << "the close button is still drawn at the old edge";
  }
  // It lights up under the pointer there, and a click on it ends the program.
  x_.MoveMouse(X(wider - 48 + 18), Y(12));
  ASSERT_TRUE(WaitUntil([&] { return !close_button_at(wider); }))
      << "the close button does not light up where it is seen";
  x_.Button(true);
  x_.Button(false);
  ASSERT_TRUE(WaitUntil([&] { return !program_->Running(); })) << "the close button is not where it is seen";
  EXPECT_TRUE(EndedCleanly());
}

INSTANTIATE_TEST_SUITE_P(Managers, ProgramOnXUnderAWindowManager, ::testing::Values("", "openbox", "twm"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).empty() ? std::string("NoManager") : std::string(info.param);
                         });

// Without a display the program says which one it could not open, in one line, and ends.
TEST(ProgramOnXWithoutADisplay, SaysWhichDisplayCouldNotBeOpenedAndNothingElse) {
  struct Case {
    const char* display;  // nullptr: not set
    const char* said;
  } cases[] = {
      {nullptr, "Tavrel needs a graphical display and found none: DISPLAY is not set\n"},
      {":9999", "Tavrel needs a graphical display and found none: the X display \":9999\" could not be opened\n"},
  };
  for (const Case& c : cases) {
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(output[1], 2);
      dup2(output[1], 1);
      close(output[0]);
      if (c.display) setenv("DISPLAY", c.display, 1);
      else unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("SDL_VIDEODRIVER");
      setenv("LSAN_OPTIONS", "suppressions=" TAVREL_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0", 1);
      execl(TAVREL_PROGRAM, TAVREL_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(output[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(said, c.said) << (c.display ? c.display : "DISPLAY not set");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  }
}

}  // namespace
