// What an idle program costs: its wake-ups per second (context switches of all its threads,
// from /proc) while nothing happens, over TAVREL_BENCH_IDLE_SECONDS (10 by default). Headless
// (the driver, its loop running), then the real program on an X server of the bench's own
// (Xvfb) with and without the skin chooser open, and the floor: a minimal SDL2 program that
// waits for events. The floor wakes 0 times a second, so the figure is printed as it is.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/program_loaded.h"
#include "bench/x_program.h"

namespace {

using bench_support::Process;

constexpr int kWidth = 633;
constexpr int kHeight = 442;

// The time shown is the window watched; the figure is the counter.
void Report(benchmark::State& state, double per_second) {
  for (auto _ : state) state.SetIterationTime(bench_support::IdleSeconds());
  state.counters["wakeups_per_s"] = per_second;
}

// The driver reads its commands from a pipe; answers are thrown away, the loop's time is counted.
void BM_IdleHeadless(benchmark::State& state) {
  const double seconds = bench_support::IdleSeconds();
  int commands[2];
  if (pipe(commands) != 0) return state.SkipWithError("no pipe");
  const std::string directory = bench_support::MakeProgramDirectory();
  double per_second = 0;
  {
    Process driver({TAVREL_DRIVER, "--program-dir", directory}, "", "", commands[0]);
    close(commands[0]);
    const std::string script = "start\nwait\t" + std::to_string(static_cast<int>((seconds + 3) * 1000)) + "\nquit\n";
    (void)!write(commands[1], script.data(), script.size());
    std::this_thread::sleep_for(std::chrono::seconds(2));  // started and settled into its wait
    per_second = bench_support::WakeUpsPerSecond(driver.pid(), seconds);
  }
  close(commands[1]);
  Report(state, per_second);
}
BENCHMARK(BM_IdleHeadless)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The real program on X, left alone once its window shows; `open_chooser` clicks the skin button first.
double IdleOnX(benchmark::State& state, bool open_chooser) {
  x_test::XServer x;
  if (!x.Start()) {
    state.SkipWithError("no Xvfb to start");
    return 0;
  }
  x.MoveMouse(1270, 790);
  const std::string directory = bench_support::MakeProgramDirectory();
  std::filesystem::copy_file(TAVREL_PROGRAM, directory + "/tavrel");
  Process program({directory + "/tavrel"}, directory, x.name());
  const x_test::XWindow main = bench_support::AwaitWindow(x, kWidth, kHeight);
  if (!main.viewable) {
    state.SkipWithError("the main window never showed");
    return 0;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  if (open_chooser) {
    x.Click(main.x + kWidth - 20, main.y + 90);  // the skin button
    if (!bench_support::AwaitWindow(x, 218, 173).viewable) {
      state.SkipWithError("the chooser never showed");
      return 0;
    }
    x.MoveMouse(1270, 790);  // nothing is left hovered to fade
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return bench_support::WakeUpsPerSecond(program.pid(), bench_support::IdleSeconds());
}

void BM_IdleOnX(benchmark::State& state) { Report(state, IdleOnX(state, false)); }
BENCHMARK(BM_IdleOnX)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_IdleOnXChooserOpen(benchmark::State& state) { Report(state, IdleOnX(state, true)); }
BENCHMARK(BM_IdleOnXChooserOpen)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_IdleMinimalSdlProgram(benchmark::State& state) {
  x_test::XServer x;
  if (!x.Start()) return state.SkipWithError("no Xvfb to start");
  Process minimal({SDL_MINIMAL_PROGRAM, std::string(TAVREL_SOURCE_DIR) + "/assets/frame/header_2.png"}, "", x.name());
  if (!bench_support::AwaitWindow(x, kWidth, kHeight).viewable) return state.SkipWithError("no window showed");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  Report(state, bench_support::WakeUpsPerSecond(minimal.pid(), bench_support::IdleSeconds()));
}
BENCHMARK(BM_IdleMinimalSdlProgram)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
