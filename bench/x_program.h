// Whole programs run as a user runs them, for the benchmarks that time or count what a
// process does: started with posix_spawn, watched on an X server of the bench's own (the
// tests' Xvfb helper), their context switches read from /proc.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/x11/x_server.h"

extern char** environ;

namespace bench_support {

// A child process, ended (SIGTERM, as a session's end does) and reaped with the object.
class Process {
 public:
  // `display`: the DISPLAY it runs on (none: inherited); `stdin_fd`: its standard input.
  Process(const std::vector<std::string>& argv, const std::string& directory, const std::string& display = "",
          int stdin_fd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (!display.empty() && (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)) continue;
      environment.push_back(entry);
    }
    if (!display.empty()) environment.push_back("DISPLAY=" + display);
    std::vector<char*> args, env;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Voluntary and involuntary context switches of all the process's threads: each is a wake-up.
inline long ContextSwitches(pid_t pid) {
  long total = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream status(task.path() / "status");
    std::string key;
    long value = 0;
    while (status >> key) {
      if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
        status >> value;
        total += value;
      }
    }
  }
  return total;
}

// Wake-ups per second of the process over the next `seconds`.
inline double WakeUpsPerSecond(pid_t pid, double seconds) {
  const long before = ContextSwitches(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return static_cast<double>(ContextSwitches(pid) - before) / seconds;
}

// The seconds the idle benchmarks watch a program: TAVREL_BENCH_IDLE_SECONDS, 10 by default.
inline double IdleSeconds() {
  const char* set = getenv("TAVREL_BENCH_IDLE_SECONDS");
  const double seconds = set != nullptr ? std::atof(set) : 10.0;
  return seconds > 0 ? seconds : 10.0;
}

// A picture of a window: a grid of points of it as the screen shows them.
struct Probe {
  std::vector<std::uint32_t> pixels;
  bool operator==(const Probe&) const = default;
};

inline Probe ProbeWindow(x_test::XServer& x, const x_test::XWindow& window) {
  Probe probe;
  XImage* image = XGetImage(x.display(), x.root(), window.x, window.y, static_cast<unsigned>(window.width),
                            static_cast<unsigned>(window.height), AllPlanes, ZPixmap);
  if (image == nullptr) return probe;
  constexpr int kGrid = 16;
  for (int gy = 0; gy < kGrid; ++gy)
    for (int gx = 0; gx < kGrid; ++gx)
      probe.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, (2 * gx + 1) * window.width / (2 * kGrid),
                                                                  (2 * gy + 1) * window.height / (2 * kGrid))));
  XDestroyImage(image);
  return probe;
}

// The viewable top-level window of that size, once the program maps one; polled, since the
// moment it appears is what is measured. An empty record after `limit_ms`.
inline x_test::XWindow AwaitWindow(x_test::XServer& x, int width, int height, int limit_ms = 10000) {
  x_test::XWindow found;
  x_test::WaitUntil([&] { return (found = x.ViewableOfSize(width, height)).viewable; }, limit_ms);
  return found;
}

// Polls the screen until the window of that size shows `painted` (its whole picture);
// false after `limit_ms`. The same watch for every program, so their times compare.
inline bool AwaitPicture(x_test::XServer& x, int width, int height, const Probe& painted, int limit_ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  x_test::XWindow window;
  while (std::chrono::steady_clock::now() < end) {
    if (!window.viewable) window = x.ViewableOfSize(width, height);
    if (window.viewable && ProbeWindow(x, window) == painted) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

// Waits until no viewable window of that size is left (a program's windows go with it).
inline void AwaitGone(x_test::XServer& x, int width, int height) {
  x_test::WaitUntil([&] { return !x.ViewableOfSize(width, height).viewable; }, 5000);
}

}  // namespace bench_support
