// One idle ProcessPendingMessagesOnce: with no windows (the limit), then with the program's
// windows loaded. The windows cannot be unloaded again, so the limit is taken in the same
// process just before they load; the loaded run prints its time over it as "vs_no_windows".
// Headless by default; TAVREL_BENCH_DISPLAY=sdl (under an X server) runs both on SDL.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/program_loaded.h"

namespace {

using bench_support::SecondsSince;

constexpr int kPassesPerTiming = 1000;

double& NoWindowSeconds() {
  static double seconds = 0;
  return seconds;
}

double TimeIdlePasses(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < kPassesPerTiming; ++i) win32::ProcessPendingMessagesOnce();
    total += SecondsSince(began);
  }
  const double per_pass = total / (static_cast<double>(state.iterations()) * kPassesPerTiming);
  state.counters["ns_per_pass"] = per_pass * 1e9;
  return per_pass;
}

void BM_IdlePassNoWindows(benchmark::State& state) {
  if (!bench_support::UseBenchDisplay()) {
    state.SkipWithError("no SDL display");
    return;
  }
  NoWindowSeconds() = TimeIdlePasses(state);
}
BENCHMARK(BM_IdlePassNoWindows);

void BM_IdlePassProgramWindows(benchmark::State& state) {
  bench_support::LoadProgramOnce();
  const double per_pass = TimeIdlePasses(state);
  if (NoWindowSeconds() > 0) state.counters["vs_no_windows"] = per_pass / NoWindowSeconds();
}
BENCHMARK(BM_IdlePassProgramWindows);

}  // namespace
