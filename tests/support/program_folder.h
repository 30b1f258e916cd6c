// A fresh, empty program folder for one test: whatever the test reads or writes beside the
// program (Config.ini) is its own, so tests running side by side cannot see each other's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/runtime/runtime_hooks.h"

namespace test_support {

class OwnProgramFolder {
 public:
  OwnProgramFolder() {
    char pattern[] = "/tmp/tavrel-test-folder-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made == nullptr ? std::string() : made;
    runtime::SetProgramDirectory(path_);
  }
  ~OwnProgramFolder() {
    runtime::SetProgramDirectory("");
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  OwnProgramFolder(const OwnProgramFolder&) = delete;
  OwnProgramFolder& operator=(const OwnProgramFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace test_support
