// The extraction routines on replies of 1 KB, 1 MB and 50 MB. Each benchmark reports
// "vs_memmem": its time per run over the time memmem needs to scan the same reply once,
// the floor for any routine that has to look at every byte.
#include <benchmark/benchmark.h>
#include <string.h>

#include <chrono>
#include <map>

#include "app/extract.h"
#include "platform/runtime/gbk.h"

namespace {

// Table rows with Chinese cells, quotes, commas and line breaks, markers at the very end.
Text MakeReply(std::size_t size) {
  const Text row = GBK("<tr><td class='bb'>深圳市宝安区</td><td>\"0755\",区号</td></tr>\r\n");
  const Text tail = GBK("prov:广东city:深圳simtype:移动}本站主数据：广东 深圳</li>");
  Text reply;
  reply.reserve(size + tail.size());
  while (reply.size() + row.size() + tail.size() <= size) reply += row;
  return reply + tail;
}

const Text& Reply(std::size_t size) {
  static std::map<std::size_t, Text> replies;
  auto it = replies.find(size);
  if (it == replies.end()) it = replies.emplace(size, MakeReply(size)).first;
  return it->second;
}

double MemmemSeconds(const Text& reply) {
  const char needle[] = "</li>!";  // absent: memmem scans everything
  const int rounds = reply.size() < (1u << 20) ? 2000 : 5;
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i)
    benchmark::DoNotOptimize(memmem(reply.data(), reply.size(), needle, sizeof needle - 1));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() / rounds;
}

template <class Routine>
void Measure(benchmark::State& state, Routine routine) {
  const Text& reply = Reply(static_cast<std::size_t>(state.range(0)));
  const auto began = std::chrono::steady_clock::now();
  for (auto _ : state) routine(reply);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
  state.counters["vs_memmem"] = seconds / static_cast<double>(state.iterations()) / MemmemSeconds(reply);
}

void BM_StripQuotes(benchmark::State& state) {
  Measure(state, [](const Text& reply) { benchmark::DoNotOptimize(StripQuotes(reply)); });
}

void BM_StripLineBreaks(benchmark::State& state) {
  Measure(state, [](const Text& reply) { benchmark::DoNotOptimize(StripLineBreaks(reply)); });
}

void BM_TextBetween(benchmark::State& state) {
  Measure(state, [](const Text& reply) { benchmark::DoNotOptimize(TextBetween(reply, "simtype:", "}")); });
}

void BM_SliceBetween(benchmark::State& state) {
  Measure(state, [](const Text& reply) {
    benchmark::DoNotOptimize(SliceBetween(reply, GBK("本站主数据："), "</li>"));
  });
}

void BM_CollectBetween(benchmark::State& state) {
  Measure(state, [](const Text& reply) {
    List<Text> cells;
    CollectBetween(reply, "<td", "</td>", cells, 1);
    benchmark::DoNotOptimize(cells.Count());
  });
}

void BM_RegexFindAll(benchmark::State& state) {
  Measure(state, [](const Text& reply) {
    List<Text> cells;
    RegexFindAll("'bb'>(.*?)</td>[^\\s]*", reply, cells, 1);
    benchmark::DoNotOptimize(cells.Count());
  });
}

void BM_RegexFindAllPlaces(benchmark::State& state) {
  Measure(state, [](const Text& reply) {
    List<Text> places;
    RegexFindAll("[\\s]*[^\x01-\x80]{2,}", reply, places);
    benchmark::DoNotOptimize(places.Count());
  });
}

#define REPLY_SIZES Arg(1 << 10)->Arg(1 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_StripQuotes)->REPLY_SIZES;
BENCHMARK(BM_StripLineBreaks)->REPLY_SIZES;
BENCHMARK(BM_TextBetween)->REPLY_SIZES;
BENCHMARK(BM_SliceBetween)->REPLY_SIZES;
BENCHMARK(BM_CollectBetween)->REPLY_SIZES;
BENCHMARK(BM_RegexFindAll)->REPLY_SIZES;
BENCHMARK(BM_RegexFindAllPlaces)->REPLY_SIZES;

}  // namespace
