// The real program with the SDL display on an X server of the test's own: input through
// XTEST, geometry and pixels read back from X and set against the headless picture.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/prctl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
  void SetUp() override {
    if (!x_.Start()) GTEST_SKIP() << "no Xvfb with XTEST to start";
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

}  // namespace
