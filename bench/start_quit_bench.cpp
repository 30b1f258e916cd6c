// The whole program started headless up to its message loop and ended as its close button
// does (the driver's "start" and "quit"), each iteration paired with the limit: a minimal
// cairo and fontconfig program that draws one line of Chinese text. "vs_minimal" is the
// program's time over the limit's, both taken in the same iterations.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/program_loaded.h"

extern char** environ;

namespace {

using bench_support::SecondsSince;

// Runs the program with `input` on its standard input and its output thrown away; the seconds
// from start to end.
double RunOnce(const std::vector<std::string>& argv, const std::string& input) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const auto began = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int failed = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[0]);
  if (!failed && !input.empty()) (void)!write(pipe_fds[1], input.data(), input.size());
  close(pipe_fds[1]);
  int status = 0;
  if (!failed) waitpid(child, &status, 0);
  return SecondsSince(began);
}

void BM_StartAndQuitHeadless(benchmark::State& state) {
  const std::string directory = bench_support::MakeProgramDirectory();
  double program_seconds = 0, limit_seconds = 0;
  for (auto _ : state) {
    program_seconds += RunOnce({TAVREL_DRIVER, "--program-dir", directory}, "start\nquit\n");
    limit_seconds += RunOnce({CAIRO_MINIMAL_PROGRAM}, "");
  }
  state.counters["ms_program"] = program_seconds / static_cast<double>(state.iterations()) * 1e3;
  state.counters["ms_minimal"] = limit_seconds / static_cast<double>(state.iterations()) * 1e3;
  state.counters["vs_minimal"] = program_seconds / limit_seconds;
}
BENCHMARK(BM_StartAndQuitHeadless)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
