// The framed program through the driver: hover, the skin chooser, and closing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../support/near_colour.h"
#include "../support/png_probe.h"
#include "../support/program_session.h"

using testing_support::ProgramSession;

namespace {

// The chooser opens below the skin button, 223 pixels left of the frame's right edge.
constexpr int kChooserX = 633 - 223;
constexpr int kChooserY = 99;

// Screenshot colours read 0xRRGGBB, the reverse of a COLORREF: skin 5 is 0x599BDD here and
// 0xDD9B59 in the fixture's tests.
bool Near(std::uint32_t argb, std::uint32_t rgb, int tolerance = 12) {
  return testing_support::Near(argb, rgb, tolerance, 3);
}

// Saves the screenshot in the session's own directory and loads it back. A failure is recorded
// without ending the test, so the caller's pixel checks still run.
testing_support::PngImage Shot(ProgramSession& session, const std::string& name) {
  testing_support::PngImage image;
  const std::string path = session.directory() + "/" + name;
  EXPECT_EQ(session.One({"screenshot", path}), "ok");
  EXPECT_TRUE(testing_support::LoadPng(path, &image));
  return image;
}

// The wait after the release gives the program time to act and repaint before the next command.
void Click(ProgramSession& session, int x, int y) {
  session.One({"mouse", "move", std::to_string(x), std::to_string(y)});
  session.One({"mouse", "down", std::to_string(x), std::to_string(y)});
  session.One({"mouse", "up", std::to_string(x), std::to_string(y)});
  session.One({"wait", "50"});
}

TEST(FramedProgram, HoveringTheCloseButtonFadesItsPictureIn) {
  ProgramSession session;
  ASSERT_EQ(session.One({"start"}), "ok");
  // The pixel lies 8 left of and 4 above the hover point (603, 12), the centre of the close
  // button.
  const std::uint32_t before = Shot(session, "before.png").At(595, 8);
  session.One({"mouse", "move", "603", "12"});
  session.One({"wait", "1300"});
  const std::uint32_t hovered = Shot(session, "hovered.png").At(595, 8);
  EXPECT_FALSE(Near(hovered, before, 20)) << std::hex << before << " " << hovered;
  EXPECT_GT((hovered >> 16) & 0xFF, hovered & 0xFF) << "the close button turns red";
  EXPECT_EQ(session.One({"quit"}), "0");
}

TEST(FramedProgram, ChoosingASkinAndAColourRepaintsTheFrame) {
  ProgramSession session;
  ASSERT_EQ(session.One({"start"}), "ok");
  EXPECT_TRUE(Near(Shot(session, "skin5.png").At(300, 430), 0x599BDD));
  Click(session, 613, 90);                            // the skin button
  // Thumbnail 4 starts at (6, 76) in the chooser; 10 pixels further in gives (16, 86), which is
  // (426, 185) in the frame.
  Click(session, kChooserX + 16, kChooserY + 86);     // thumbnail 4
  EXPECT_TRUE(Near(Shot(session, "skin4.png").At(300, 430), 0x62A1D7));
  Click(session, kChooserX + 50, kChooserY + 10);     // the colours tab
  // Swatch 14 starts at (23, 52), so 5 pixels in is (28, 57). Its colour must reach both the
  // status strip at y 430 and the header at y 60.
  Click(session, kChooserX + 28, kChooserY + 57);     // swatch 14
  testing_support::PngImage custom = Shot(session, "custom.png");
  EXPECT_TRUE(Near(custom.At(300, 430), 0x965400)) << std::hex << custom.At(300, 430);
  EXPECT_TRUE(Near(custom.At(560, 60), 0x965400)) << std::hex << custom.At(560, 60);
  Click(session, 500, 60);  // closes the chooser; the skin stays
  EXPECT_TRUE(Near(Shot(session, "closed.png").At(300, 430), 0x965400));
  EXPECT_EQ(session.One({"status"}), "欢迎使用Tavrel,简单快捷易上手.");
  EXPECT_EQ(session.One({"quit"}), "0");
}

}  // namespace
