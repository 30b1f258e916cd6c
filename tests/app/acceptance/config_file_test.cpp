// Config.ini as a user may leave it after editing it by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
