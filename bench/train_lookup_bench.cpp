// The train page's lookup inside the running program against the stand-in timetable site on
// loopback, each iteration paired with its limit: libcurl fetching the same URL on a fresh
// handle. "vs_curl" is the lookup's time over the fetch's, both taken in the same iterations.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/train_page.h"
#include "bench/program_loaded.h"
#include "platform/runtime/gbk.h"
#include "platform/runtime/text.h"

extern char** environ;

namespace {

using bench_support::SecondsSince;

// The stand-in services on a free port, for the life of the process.
class StandIn {
 public:
  // Starts the script with its standard output on a pipe and waits for its PORT line. If the pipe,
  // the spawn or that line fails, port_ stays 0, which the benchmark takes as a failed start.
  StandIn() {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = std::string(TAVREL_SOURCE_DIR) + "/tests/standin/standin.py";
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()), const_cast<char*>("--port"),
                    const_cast<char*>("0"), nullptr};
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or fgets below would never see end of file if
    // the child exits without naming a port.
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[128];
    while (lines && fgets(line, sizeof line, lines))
      if (std::sscanf(line, "PORT %d", &port_) == 1) break;
    if (lines) fclose(lines);
  }
  ~StandIn() {
    // No child was started; kill with pid 0 would signal this whole process group.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }

 private:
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

void BM_TrainLookupOnLoopback(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count, and LoadProgramOnce keeps the services address of its first call. The program
  // would not learn the port of a second server.
  static StandIn standin;
  if (standin.port() == 0) {
    state.SkipWithError("the stand-in services did not start");
    return;
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(standin.port());
  bench_support::LoadProgramOnce(base);
  const Text url = base + "/shike/" + TextUrlEncode(GBK("北京")) + "-" + TextUrlEncode(GBK("上海")) + "/";
  double lookup_seconds = 0, curl_seconds = 0;
  for (auto _ : state) {
    auto began = std::chrono::steady_clock::now();
    FetchTimetable(url);
    lookup_seconds += SecondsSince(began);
    began = std::chrono::steady_clock::now();
    FetchWithCurl(url);
    curl_seconds += SecondsSince(began);
  }
  state.counters["ms_lookup"] = lookup_seconds / static_cast<double>(state.iterations()) * 1e3;
  state.counters["ms_curl"] = curl_seconds / static_cast<double>(state.iterations()) * 1e3;
  state.counters["vs_curl"] = lookup_seconds / curl_seconds;
}
// The clock is not paused between the two halves, so the reported time per iteration is lookup
// plus fetch; ms_lookup and ms_curl hold them apart.
BENCHMARK(BM_TrainLookupOnLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
