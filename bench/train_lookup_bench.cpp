// The train and landline lookups inside the running program against the stand-in sites on
// loopback, on pages of 10 KB, 100 KB, 1 MB and 10 MB, to show how they grow with the page.
// Each iteration is paired with its floor: libcurl fetching the same URL on a fresh handle;
// "vs_curl" is the lookup's time over the fetch's, both taken in the same iterations, and
// "ms_per_mib" the lookup's time over the page size (flat when the lookup is linear).
// Memory, from the first lookup of each size: "peak_mib" is the highest resident size during
// the lookup above the idle program (resident before it), "peak_per_page" that over the page
// size, and "held_mib" what stays resident after the lookup above the idle program ("idle_mib":
// resident before it, with both lookups last made on the smallest pages and what earlier runs
// freed given back to the system).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/landline_page.h"
#include "app/train_page.h"
#include "bench/program_loaded.h"
#include "platform/runtime/gbk.h"
#include "platform/runtime/runtime.h"

extern char** environ;

namespace {

using bench_support::SecondsSince;

constexpr long kPageSizes[] = {10 << 10, 100 << 10, 1 << 20, 10 << 20};

// The timetable page as the site serves it, grown to `size` bytes with train rows.
Text TimetablePage(long size) {
  const Text head = GBK(
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />"
      "<title>北京到上海列车时刻表</title></head>\n<body>\n<div class=\"header\"><a href=\"/\">列车时刻表</a></div>\n"
      "<table class=\"shike\" cellpadding=\"0\" cellspacing=\"0\">\n");
  const Text tail = GBK("</table>\n<div class=\"tip\">以上信息仅供参考。</div>\n</body></html>\n");
  Text page = head;
  const Text kind_cell = GBK("</a><strong><br>高速动车</strong></strong></td>\n");
  const Text other_cells = GBK(
      "  <td><a href=\"/zhan/x/\"><img src=\"/images/ico01.gif\">北京南</a> <br><a href=\"/zhan/y/\">"
      "<img src=\"/images/ico02.gif\">上海虹桥</a></td>\n"
      "  <td><span class=\"fashi\">09:00</span></td>\n"
      "  <td><span class=\"daoshi\">13:48</span><br>当日到达</td>\n"
      "  <td><span>4小时48分<span><br>1318公里</span></span></td>\n</tr>\n");
  for (int n = 1; static_cast<long>(page.size() + tail.size()) < size; ++n) {
    const std::string number = std::to_string(n);
    page.append("<tr class=\"evens\" train=\"G").append(number);
    page.append("\" onmouseover=\"this.className='over'\" onmouseout=\"this.className='evens'\">\n");
    page.append("  <td><strong><a href=\"/checi/G").append(number).append("/\">G").append(number);
    page.append(kind_cell).append(other_cells);
  }
  return page + tail;
}

// The area-code page: its first DIV holds the city and a place list grown to `size` bytes.
Text AreaCodePage(long size) {
  const Text head = GBK(
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />"
      "<title>深圳区号0755</title></head>\n<body>\n<h1 class=\"logo\">区号查询</h1>\n<div class=\"qh\">深圳 下辖区县:");
  const Text tail = GBK("</div>\n<div class=\"foot\"><p>数据仅供参考</p></div>\n</body></html>\n");
  const Text places[] = {GBK("福田区"), GBK("罗湖区"), GBK("南山区"), GBK("宝安区"), GBK("龙岗区"), GBK("盐田区")};
  Text page = head;
  for (int n = 0; static_cast<long>(page.size() + tail.size()) < size; ++n) {
    page += places[n % 6];
    page += ',';
  }
  return page + tail;
}

std::string PagePath(const std::string& directory, const char* kind, long size) {
  return directory + "/" + kind + std::to_string(size) + ".htm";
}

// The stand-in services on a free port, for the life of the process, answering the pages of
// every size from files.
class StandIn {
 public:
  StandIn() {
    char pattern[] = "/tmp/tavrel-pages-XXXXXX";
    directory_ = mkdtemp(pattern);
    std::vector<std::string> args = {"python3", std::string(TAVREL_SOURCE_DIR) + "/tests/standin/standin.py",
                                     "--port", "0"};
    for (long size : kPageSizes) {
      std::ofstream(PagePath(directory_, "train", size), std::ios::binary) << TimetablePage(size);
      std::ofstream(PagePath(directory_, "area", size), std::ios::binary) << AreaCodePage(size);
      args.push_back("--reply");
      args.push_back("/shike/s" + std::to_string(size) + "-=" + PagePath(directory_, "train", size));
      args.push_back("--reply");
      args.push_back("/qh/s" + std::to_string(size) + ".htm=" + PagePath(directory_, "area", size));
    }
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[128];
    while (lines && fgets(line, sizeof line, lines))
      if (std::sscanf(line, "PORT %d", &port_) == 1) break;
    if (lines) fclose(lines);
  }
  ~StandIn() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    for (long size : kPageSizes) {
      std::remove(PagePath(directory_, "train", size).c_str());
      std::remove(PagePath(directory_, "area", size).c_str());
    }
    rmdir(directory_.c_str());
  }
  int port() const { return port_; }

 private:
  std::string directory_;
  pid_t pid_ = 0;
  int port_ = 0;
};

// libcurl takes a return smaller than the bytes offered as a write error and ends the transfer, so
// the full size is claimed.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void FetchWithCurl(const std::string& url) {
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_perform(easy);
  curl_easy_cleanup(easy);
}

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) * 1024;
  return 0;
}

// Starts counting the highest resident size afresh from the present one.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

enum class Lookup { train, landline };

const std::string& Base() {
  static StandIn standin;
  static const std::string base = "http://127.0.0.1:" + std::to_string(standin.port());
  return base;
}

void RunLookup(Lookup lookup, const std::string& url) {
  if (lookup == Lookup::train) FetchTimetable(url);
  else QueryAreaCode(url);
}

// What the lookup showed: the rows of the train list, or the bytes of the place list.
int Shown(Lookup lookup) {
  if (lookup == Lookup::train) return ListRowCount(ControlRef{"TrainPage", GBK("超级列表框1")});
  return static_cast<int>(GetText(ControlRef{"LandlinePage", GBK("编辑框3")}).size());
}

void BM_Lookup(benchmark::State& state, Lookup lookup) {
  if (Base() == "http://127.0.0.1:0") {
    state.SkipWithError("the stand-in services did not start");
    return;
  }
  bench_support::LoadProgramOnce(Base());
  const long size = static_cast<long>(state.range(0));
  const std::string url = lookup == Lookup::train ? Base() + "/shike/s" + std::to_string(size) + "-x/"
                                                  : Base() + "/qh/s" + std::to_string(size) + ".htm";
  // The idle program: both lookups last made on the smallest pages, so no larger document is
  // still bound from an earlier run.
  RunLookup(Lookup::train, Base() + "/shike/s" + std::to_string(kPageSizes[0]) + "-x/");
  RunLookup(Lookup::landline, Base() + "/qh/s" + std::to_string(kPageSizes[0]) + ".htm");
  malloc_trim(0);  // what earlier runs freed is not the idle program's
  const double idle = StatusBytes("VmRSS");
  ResetPeak();
  RunLookup(lookup, url);
  const double peak = StatusBytes("VmHWM") - idle;
  const double held = StatusBytes("VmRSS") - idle;
  if (Shown(lookup) < 2) {
    state.SkipWithError("the lookup showed nothing: the page was not read");
    return;
  }
  double lookup_seconds = 0, curl_seconds = 0;
  for (auto _ : state) {
    auto began = std::chrono::steady_clock::now();
    RunLookup(lookup, url);
    lookup_seconds += SecondsSince(began);
    began = std::chrono::steady_clock::now();
    FetchWithCurl(url);
    curl_seconds += SecondsSince(began);
  }
  const double iterations = static_cast<double>(state.iterations());
  constexpr double kMib = 1 << 20;
  state.counters["ms_lookup"] = lookup_seconds / iterations * 1e3;
  state.counters["ms_curl"] = curl_seconds / iterations * 1e3;
  state.counters["vs_curl"] = lookup_seconds / curl_seconds;
  state.counters["ms_per_mib"] = lookup_seconds / iterations * 1e3 / (static_cast<double>(size) / kMib);
  state.counters["peak_mib"] = peak / kMib;
  state.counters["peak_per_page"] = peak / static_cast<double>(size);
  state.counters["held_mib"] = held / kMib;
  state.counters["idle_mib"] = idle / kMib;
}

void BM_TrainLookup(benchmark::State& state) { BM_Lookup(state, Lookup::train); }
void BM_LandlineAreaLookup(benchmark::State& state) { BM_Lookup(state, Lookup::landline); }

#define PAGE_SIZES Arg(kPageSizes[0])->Arg(kPageSizes[1])->Arg(kPageSizes[2])->Arg(kPageSizes[3])
BENCHMARK(BM_TrainLookup)->PAGE_SIZES->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_LandlineAreaLookup)->PAGE_SIZES->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

}  // namespace
