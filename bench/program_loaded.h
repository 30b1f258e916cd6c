// The program started headless up to its message loop, so that a benchmark's routine pays
// what it pays inside the running program (every ProcessPendingMessages walks its windows).
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/program.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_hooks.h"
#include "platform/win32/message_loop.h"

namespace bench_support {

inline double SecondsSince(std::chrono::steady_clock::time_point began) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// A fresh program directory: the icon and a Config.ini whose every service setting is
// `services`; by default the discard port, where nothing answers.
inline std::string MakeProgramDirectory(const std::string& services = "http://127.0.0.1:9") {
  char pattern[] = "/tmp/tavrel-bench-XXXXXX";
  const std::string directory = mkdtemp(pattern);
  std::error_code ignored;
  std::filesystem::copy_file(std::string(TAVREL_SOURCE_DIR) + "/assets/runtime/ico.png", directory + "/ico.png",
                             ignored);
  std::ofstream config(directory + "/Config.ini", std::ios::binary);
  config << "[Services]\r\n";
  for (const char* key : {"UpdateServer", "MobileService", "DirectorySite", "IpSite", "TimetableSite", "IdCardForm"})
    config << key << "=" << services << "\r\n";
  config << "DownloadServer=http://127.0.0.1\r\n";
  return directory;
}

// The display the benchmarks show windows on: headless, or with TAVREL_BENCH_DISPLAY=sdl the
// SDL display (on the X server DISPLAY names); false when that cannot be opened.
inline bool UseBenchDisplay() {
  const char* wanted = getenv("TAVREL_BENCH_DISPLAY");
  if (wanted == nullptr || std::string(wanted) != "sdl") {
    display::UseHeadlessDisplay(1280, 800);
    return true;
  }
  static std::string why_not;
  static const bool opened = display::UseSdlDisplay(&why_not);
  return opened;
}

// Starts the program once per process, its services at `services`.
inline void LoadProgramOnce(const std::string& services = "http://127.0.0.1:9") {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  runtime::SetProgramDirectory(MakeProgramDirectory(services));
  runtime::SetMessageBoxResponder([](const Text&, const Text&, UINT) { return IDOK; });
  UseBenchDisplay();
  StartProgram();
  for (int i = 0; i < 4; ++i) win32::ProcessPendingMessagesOnce();
}

}  // namespace bench_support
