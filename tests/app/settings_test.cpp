/*
 * Checks how service addresses are looked up in Config.ini in the program folder, and how single
 * entries are written to and read from such a file. Each test works in a folder of its own, so one
 * that writes no file sees the built-in defaults.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../support/program_folder.h"
#include "platform/runtime/runtime.h"

namespace {

class Settings : public ::testing::Test {
 protected:
  void WriteConfig(const std::string& body) { std::ofstream(directory_ + "/Config.ini", std::ios::binary) << body; }
  test_support::OwnProgramFolder folder_;
  // Initialised from folder_, so it must stay declared after it: members are built in declaration
  // order.
  const std::string directory_ = folder_.path();
};

TEST_F(Settings, DefaultsPointAtLoopback) {
  EXPECT_EQ(ServiceBase("MobileService"), "http://127.0.0.1:8731");
  EXPECT_EQ(DownloadServerWithPort(), "http://127.0.0.1:8080");
}

TEST_F(Settings, ReadsTheServicesSectionAndDropsTrailingSlashes) {
  // The section and key differ in case from the names asked for, and the value has spaces around
  // it and a closing slash; the lookup must cope with all three.
  WriteConfig("[Skin]\r\nBackGround=5\r\n[services]\r\nipsite = http://example.test:81/ \r\nDownloadServer=http://dl.test\r\n");
  EXPECT_EQ(ServiceBase("IpSite"), "http://example.test:81");
  // An address without a port gets 8080 appended, while one that names its own port is left alone.
  EXPECT_EQ(DownloadServerWithPort(), "http://dl.test:8080");
  EXPECT_EQ(ServiceBase("TimetableSite"), "http://127.0.0.1:8731");
}

TEST_F(Settings, ADownloadServerWithItsOwnPortKeepsIt) {
  WriteConfig("[Services]\nDownloadServer=http://dl.test:9000\n");
  EXPECT_EQ(DownloadServerWithPort(), "http://dl.test:9000");
}

TEST_F(Settings, IniWritesKeepOtherLinesAndReadBack) {
  WriteConfig("; kept\r\n[Skin]\r\nBackGround=5\r\n\r\n[Other]\r\nA=1\r\n");
  const Text file = directory_ + "/Config.ini";
  // The three writes cover a new key in an existing section, the replacement of an existing value,
  // and a section that has to be created.
  ASSERT_TRUE(WriteIniText(file, "Skin", "BackColor", "16777215"));
  ASSERT_TRUE(WriteIniText(file, "Skin", "BackGround", "3"));
  ASSERT_TRUE(WriteIniText(file, "New", "Key", "v"));
  EXPECT_EQ(ReadIniText(file, "Skin", "BackGround"), "3");
  EXPECT_EQ(ReadIniText(file, "Skin", "BackColor"), "16777215");
  EXPECT_EQ(ReadIniText(file, "Other", "A"), "1");
  EXPECT_EQ(ReadIniText(file, "New", "Key"), "v");
  EXPECT_EQ(ReadIniText(file, "Skin", "Missing", "fallback"), "fallback");
  std::ifstream in(file);
  std::string first;
  std::getline(in, first);
  // getline removes only the line feed, so the remaining \r shows that the comment line kept its
  // CRLF ending.
  EXPECT_EQ(first, "; kept\r");
}

}  // namespace
