// INI writes as a user's settings file needs them: nothing already in the file is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../support/program_folder.h"
#include "platform/runtime/runtime.h"

namespace {

class IniFile : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.path() + "/" + name; }
  static void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static bool IsLink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  }
  test_support::OwnProgramFolder folder_;
};

TEST_F(IniFile, AByteOrderMarkIsKept) {
  const std::string file = Path("Config.ini");
  Write(file, "\xEF\xBB\xBF[Skin]\r\nBackGround=5\r\n");
  ASSERT_TRUE(WriteIniText(file, "Skin", "BackColor", "0"));
  EXPECT_EQ(Contents(file), "\xEF\xBB\xBF[Skin]\r\nBackGround=5\r\nBackColor=0\r\n");
  EXPECT_EQ(ReadIniText(file, "Skin", "BackGround"), "5");
}

TEST_F(IniFile, AWriteGoesThroughASymbolicLinkToItsTarget) {
  std::filesystem::create_directory(Path("real"));
  Write(Path("real/settings.ini"), "[Services]\r\nIpSite=http://ip.test\r\n");
  ASSERT_EQ(symlink("real/settings.ini", Path("Config.ini").c_str()), 0);
  ASSERT_TRUE(WriteIniText(Path("Config.ini"), "Skin", "BackGround", "3"));
  EXPECT_TRUE(IsLink(Path("Config.ini")));
  EXPECT_EQ(Contents(Path("real/settings.ini")), "[Services]\r\nIpSite=http://ip.test\r\n\r\n[Skin]\r\nBackGround=3\r\n");
  // A link whose target is not there yet gets its target made.
  ASSERT_EQ(symlink("real/new.ini", Path("New.ini").c_str()), 0);
  ASSERT_TRUE(WriteIniText(Path("New.ini"), "Skin", "BackGround", "4"));
  EXPECT_TRUE(IsLink(Path("New.ini")));
  EXPECT_EQ(Contents(Path("real/new.ini")), "[Skin]\r\nBackGround=4\r\n");
}

// A file that is there but cannot be read is left alone: writing would replace everything
// in it with the one section written.
TEST_F(IniFile, AFileThatCannotBeReadIsNeverReplaced) {
  const std::string loop = Path("Config.ini");
  ASSERT_EQ(symlink("Config.ini", loop.c_str()), 0);  // a link to itself: no reading it, even as root
  EXPECT_FALSE(WriteIniText(loop, "Skin", "BackGround", "3"));
  EXPECT_TRUE(IsLink(loop));
  if (geteuid() == 0) return;  // permissions do not stop root
  const std::string locked = Path("Locked.ini");
  Write(locked, "[Services]\r\nIpSite=http://ip.test\r\n");
  chmod(locked.c_str(), 0);
  EXPECT_FALSE(WriteIniText(locked, "Skin", "BackGround", "3"));
  chmod(locked.c_str(), 0600);
  EXPECT_EQ(Contents(locked), "[Services]\r\nIpSite=http://ip.test\r\n");
}

// A settings path that names no regular file (a pipe would hold start-up until a writer came,
// a device may never end) reads as absent and is never written, nor replaced by a file.
TEST_F(IniFile, APathThatIsNoRegularFileReadsAsAbsentAndIsLeftAlone) {
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> make;
    std::function<bool(const std::string&)> still_there;
  };
  const auto is_fifo = [](const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
  };
  const Case cases[] = {
      {"named pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }, is_fifo},
      {"folder", [](const std::string& path) { return std::filesystem::create_directory(path); },
       [](const std::string& path) { return std::filesystem::is_directory(path); }},
      {"link to a device", [](const std::string& path) { return symlink("/dev/null", path.c_str()) == 0; },
       [](const std::string& path) { return IsLink(path); }},
      {"link to a named pipe",
       [&](const std::string& path) { return mkfifo((path + ".pipe").c_str(), 0600) == 0 && symlink((path + ".pipe").c_str(), path.c_str()) == 0; },
       [&](const std::string& path) { return IsLink(path) && is_fifo(path + ".pipe"); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = Path("Config" + std::to_string(++n) + ".ini");
    ASSERT_TRUE(c.make(file));
    EXPECT_EQ(ReadIniText(file, "Skin", "BackGround", "none"), "none");
    EXPECT_FALSE(WriteIniText(file, "Skin", "BackGround", "3"));
    EXPECT_TRUE(c.still_there(file));
  }
}

TEST_F(IniFile, AWriteLeavesNoTemporaryFileAndKeepsThePermissions) {
  const std::string file = Path("Config.ini");
  Write(file, "[Skin]\r\n");
  chmod(file.c_str(), 0600);
  ASSERT_TRUE(WriteIniText(file, "Skin", "BackGround", "3"));
  ASSERT_TRUE(WriteIniText(file, "Skin", "BackColor", "0"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Config.ini"});
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
