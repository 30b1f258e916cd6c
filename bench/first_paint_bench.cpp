// From exec to the first painted window on an X server of the bench's own (Xvfb), each
// iteration paired with the floor: a minimal SDL2 and cairo program that opens a window of
// the same size and paints a PNG into it. Both are watched the same way: the bench polls the
// screen until the window shows its whole picture (taken once beforehand from a settled run).
// "vs_minimal" is the median of the program's times over the median of the floor's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "bench/program_loaded.h"
#include "bench/x_program.h"

namespace {

using bench_support::Process;
using bench_support::SecondsSince;

constexpr int kWidth = 633;
constexpr int kHeight = 442;

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Subject {
  std::vector<std::string> argv;
  std::string directory;
  bench_support::Probe painted;  // its whole picture
};

// The picture a program settles on, from a run left alone for a second after its window maps.
bool TakePicture(x_test::XServer& x, Subject& subject) {
  Process run(subject.argv, subject.directory, x.name());
  const x_test::XWindow window = bench_support::AwaitWindow(x, kWidth, kHeight);
  if (!window.viewable) return false;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  subject.painted = bench_support::ProbeWindow(x, window);
  return !subject.painted.pixels.empty();
}

// Seconds from exec to the whole picture on the screen; 0 when it never shows.
double TimeFirstPaint(x_test::XServer& x, const Subject& subject) {
  const auto began = std::chrono::steady_clock::now();
  double seconds = 0;
  {
    Process run(subject.argv, subject.directory, x.name());
    if (bench_support::AwaitPicture(x, kWidth, kHeight, subject.painted)) seconds = SecondsSince(began);
  }
  bench_support::AwaitGone(x, kWidth, kHeight);
  return seconds;
}

void BM_FirstPaintOnX(benchmark::State& state) {
  x_test::XServer x;
  if (!x.Start()) {
    state.SkipWithError("no Xvfb to start");
    return;
  }
  x.MoveMouse(1270, 790);  // away from where the windows open, so nothing starts hovered
  // The program in a folder of its own, as it is installed: beside its icon and Config.ini.
  const std::string directory = bench_support::MakeProgramDirectory();
  std::filesystem::copy_file(TAVREL_PROGRAM, directory + "/tavrel");
  Subject program{{directory + "/tavrel"}, directory, {}};
  Subject minimal{{SDL_MINIMAL_PROGRAM, std::string(TAVREL_SOURCE_DIR) + "/assets/frame/header_2.png"}, "", {}};
  if (!TakePicture(x, program) || !TakePicture(x, minimal)) {
    state.SkipWithError("a window never showed");
    return;
  }
  std::vector<double> program_times, minimal_times;
  for (auto _ : state) {
    program_times.push_back(TimeFirstPaint(x, program));
    minimal_times.push_back(TimeFirstPaint(x, minimal));
    if (program_times.back() == 0 || minimal_times.back() == 0) {
      state.SkipWithError("a window never showed its picture");
      return;
    }
  }
  const double program_median = Median(program_times), minimal_median = Median(minimal_times);
  state.counters["ms_program"] = program_median * 1e3;
  state.counters["ms_minimal"] = minimal_median * 1e3;
  state.counters["vs_minimal"] = minimal_median > 0 ? program_median / minimal_median : 0;
}
BENCHMARK(BM_FirstPaintOnX)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(21);

}  // namespace
