// Config.ini as a user may leave it after editing it by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../../support/program_session.h"
#include "platform/runtime/runtime.h"

namespace {

// Each case rewrites the same file, and the process id in its name keeps test processes running
// side by side apart.
TEST(ConfigFile, EditorMarksSpacesAndLineEndsDoNotHideTheSettings) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tavrel-config-" + std::to_string(getpid()) + ".ini")).string();
  struct Case {
    const char* what;
    std::string file;
  };
  const Case cases[] = {
      {"UTF-8 mark before the first section", "\xEF\xBB\xBF[Services]\r\nUpdateServer=http://u:1\r\n"},
      {"blanks around key, value and section name", "[ Services ]\n  UpdateServer =  http://u:1  \n"},
      {"keys in other cases, no line end at the end", "[services]\r\nupdateserver=http://u:1"},
  };
  for (const Case& c : cases) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // ReadIniText opens the path. Binary mode writes the mark and the \r\n pairs exactly as
    // spelled.
    std::ofstream(path, std::ios::binary) << c.file;
    EXPECT_EQ(ReadIniText(path, "Services", "UpdateServer"), "http://u:1") << c.what;
  }
  std::filesystem::remove(path);
}

// A Config.ini that is no file at all: the program starts on its defaults and leaves it be.
TEST(ConfigFile, AProgramWhoseSettingsAreAPipeFolderOrDeviceStartsOnItsDefaults) {
  struct Case {
    const char* what;
    bool (*make)(const std::string& path);
    mode_t type;
  };
  const Case cases[] = {
      {"named pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }, S_IFIFO},
      {"folder", [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }, S_IFDIR},
      {"link to a device", [](const std::string& path) { return symlink("/dev/zero", path.c_str()) == 0; }, S_IFLNK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ProgramSession session({}, /*with_standin=*/false);
    const std::string config = session.directory() + "/Config.ini";
    std::filesystem::remove(config);
    ASSERT_TRUE(c.make(config));
    ASSERT_EQ(session.One({"start"}), "ok");
    EXPECT_EQ(session.One({"text", "HomePage", "标签2"}), "本地版本:1.0");
    EXPECT_EQ(session.One({"status"}), "欢迎使用Tavrel,简单快捷易上手.");
    EXPECT_EQ(session.One({"quit"}), "0");
    struct stat info {};
    ASSERT_EQ(lstat(config.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IFMT, c.type);
  }
}

}  // namespace
