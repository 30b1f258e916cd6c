// The whole program, started headless against the stand-in services.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <vector>

#include "../support/png_probe.h"
#include "../support/program_session.h"

using testing_support::ProgramSession;

namespace {

const char kDownload[] = "http://127.0.0.1:8080/Brenholt/tvl.rar";

TEST(Program, HomePageShowsVersionsLogAndWelcome) {
  ProgramSession session;
  ASSERT_EQ(session.One({"start"}), "ok");
  EXPECT_EQ(session.One({"text", "HomePage", "标签1"}), "最新版本:1.0");
  EXPECT_EQ(session.One({"text", "HomePage", "标签2"}), "本地版本:1.0");
  EXPECT_NE(session.One({"text", "HomePage", "编辑框1"}), "");
  EXPECT_TRUE(session.Command({"boxes"}).empty());
  EXPECT_EQ(session.One({"status"}), "欢迎使用Tavrel,简单快捷易上手.");
  EXPECT_EQ(session.One({"quit"}), "0");
}

struct VersionCase {
  const char* published;
  bool asks;
};

class UpgradeQuestion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(UpgradeQuestion, IsAskedOnlyForATextThatSortsAfterTheLocalVersion) {
  ProgramSession session({"--version", GetParam().published});
  session.One({"answer", "7"});
  ASSERT_EQ(session.One({"start"}), "ok");
  std::vector<std::string> boxes = session.Command({"boxes"});
  if (!GetParam().asks) {
    EXPECT_TRUE(boxes.empty());
    return;
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], std::string("提示\t发现新版本:") + GetParam().published + "是否升级?\t36");
  EXPECT_TRUE(session.Command({"opened"}).empty()) << "No leaves the browser closed";
}

INSTANTIATE_TEST_SUITE_P(Versions, UpgradeQuestion,
                         ::testing::Values(VersionCase{"1.0", false}, VersionCase{"0.9", false}, VersionCase{"1", false},
                                           VersionCase{"1.1", true}, VersionCase{"10", true},
                                           VersionCase{"<html>", true}));

TEST(Program, YesOpensTheDownloadAddressOnce) {
  ProgramSession session({"--version", "2.0"});
  session.One({"answer", "6"});
  ASSERT_EQ(session.One({"start"}), "ok");
  EXPECT_EQ(session.Command({"opened"}), std::vector<std::string>{kDownload});
  EXPECT_EQ(session.One({"text", "HomePage", "标签1"}), "最新版本:2.0");
}

TEST(Program, StartsQuicklyWithoutAnyServer) {
  ProgramSession session({}, /*with_standin=*/false);
  auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(session.One({"start"}), "ok");
  auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_EQ(session.One({"text", "HomePage", "标签1"}), "最新版本:");
  EXPECT_EQ(session.One({"text", "HomePage", "编辑框1"}), "");
  EXPECT_TRUE(session.Command({"boxes"}).empty());
  EXPECT_EQ(session.One({"status"}), "欢迎使用Tavrel,简单快捷易上手.");
  EXPECT_EQ(session.One({"quit"}), "0");
}

TEST(Program, ScreenshotShowsTheHomePageText) {
  ProgramSession session;
  ASSERT_EQ(session.One({"start"}), "ok");
  const std::string shot = session.directory() + "/home.png";
  ASSERT_EQ(session.One({"screenshot", shot}), "ok");
  testing_support::PngImage image;
  ASSERT_TRUE(testing_support::LoadPng(shot, &image));
  EXPECT_EQ(image.width, 633);
  EXPECT_EQ(image.height, 442);
  // The summary label's Chinese text sits in the page container below the page bar.
  EXPECT_GT(image.DarkPixels(4 + 8 + 8, 103 + 176 + 24, 176, 96), 40);
}

TEST(Program, PageBarSwitchesPages) {
  ProgramSession session;
  ASSERT_EQ(session.One({"start"}), "ok");
  // The second tab of the page bar, "IP查询", lies at x 85.
  session.One({"mouse", "down", "120", "60"});
  session.One({"mouse", "up", "120", "60"});
  const std::string shot = session.directory() + "/ip.png";
  ASSERT_EQ(session.One({"screenshot", shot}), "ok");
  testing_support::PngImage image;
  ASSERT_TRUE(testing_support::LoadPng(shot, &image));
  // The IP page's input box is white where the home page had its banner.
  EXPECT_EQ(image.At(4 + 8 + 100, 103 + 32 + 10) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(Program, ClosingByTheFrameEndsWithExitCodeZero) {
  ProgramSession session;
  ASSERT_EQ(session.One({"start"}), "ok");
  EXPECT_EQ(session.One({"quit"}), "0");
}

}  // namespace

namespace {

void ClickAt(ProgramSession& session, int x, int y) {
  const std::string sx = std::to_string(x), sy = std::to_string(y);
  session.One({"mouse", "move", sx, sy});
  session.One({"mouse", "down", sx, sy});
  session.One({"mouse", "up", sx, sy});
}

void OpenAndCloseTheSkinChooser(ProgramSession& session) {
  ClickAt(session, 633 - 35 + 13, 91);  // the skin button
  ClickAt(session, 300, 20);            // a press elsewhere on the frame
}

// Every page shown and queried, the title buttons hovered and the skin chooser opened
// and closed: what the frame and the pages drew with is all released again.
TEST(Program, ASessionOfEveryPageLeavesTheObjectCountsWhereTheyStarted) {
  ProgramSession session;
  ASSERT_EQ(session.One({"start"}), "ok");
  // The chooser's pictures are loaded when it first opens and kept for the next one.
  OpenAndCloseTheSkinChooser(session);
  const std::vector<std::string> at_start = session.Command({"objects"});
  ASSERT_EQ(at_start.size(), 2u);

  for (int tab = 0; tab < 6; ++tab) ClickAt(session, 9 + 76 * tab + 38, 60);
  testing_support::TypeAndClick(session, "MobilePage", "13800138000", "按钮1");
  session.One({"type", "LandlinePage", "编辑框1", "010"});
  session.One({"type", "LandlinePage", "编辑框2", "62345678"});
  session.One({"click", "LandlinePage", "按钮1"});
  testing_support::TypeAndClick(session, "IpPage", "8.8.8.8", "按钮1");
  session.One({"type", "TrainPage", "编辑框1", "北京"});
  session.One({"type", "TrainPage", "编辑框2", "上海"});
  session.One({"click", "TrainPage", "按钮1"});
  testing_support::TypeAndClick(session, "IdCardPage", "110101800101001", "按钮1");
  session.One({"mouse", "move", "597", "12"});  // the close button fades in
  session.One({"wait", "200"});
  session.One({"mouse", "move", "300", "12"});
  OpenAndCloseTheSkinChooser(session);
  ClickAt(session, 9 + 38, 60);
  ASSERT_EQ(session.One({"screenshot", session.directory() + "/end.png"}), "ok");

  EXPECT_EQ(session.Command({"objects"}), at_start);
  EXPECT_EQ(session.One({"quit"}), "0");
}

}  // namespace
