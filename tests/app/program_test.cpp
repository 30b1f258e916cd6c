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
