// The extraction routines on replies of 1 KB and 1 MB, with the markers the pages use, first
// bare and then with the program's windows loaded (the list routines pump messages after each
// piece). Each iteration also times one memchr pass over the same reply, for a byte it does
// not hold: the floor for any routine that has to look at every byte. "vs_memchr" is the
// routine's time over that, both taken in the same iterations so the ratio holds on a busy
// machine; the train page's eight column passes are one call. The loaded runs also report "vs_bare", their time over the same call's bare time.
#include <benchmark/benchmark.h>
#include <string.h>

#include <chrono>
#include <map>

#include "app/extract.h"
#include "bench/program_loaded.h"
#include "platform/runtime/gbk.h"

namespace {

using bench_support::SecondsSince;

// A train timetable row as the browser writes the table, with its eight columns' markers.
const char kTrainRow[] =
    "<TR class=evens train=\"G1\" onmouseover=\"this.className='over'\" onmouseout=\"this.className='evens'\">\r\n"
    "<TD><STRONG><A href=\"/checi/G1/\">G1</A><STRONG><BR>高速动车</STRONG></STRONG></TD>\r\n"
    "<TD><A href=\"/zhan/x/\"><IMG src=\"/images/ico01.gif\">北京南</A> <BR><A href=\"/zhan/y/\">"
    "<IMG src=\"/images/ico02.gif\">上海虹桥</A></TD>\r\n"
    "<TD><SPAN class=fashi>09:00</SPAN></TD>\r\n"
    "<TD><SPAN class=daoshi>13:48</SPAN><BR>当日到达</TD>\r\n"
    "<TD><SPAN>4小时48分<SPAN><BR>1318公里</SPAN></SPAN></TD></TR>\r\n";

const char* const kTrainMarkers[8][2] = {
    {"<TR class=evens train=\"", "\" "},     {"<STRONG><BR>", "</STRONG></STRONG>"},
    {"ico01.gif\">", "</A> <BR><A"},        {"ico02.gif\">", "</A></TD>"},
    {"class=fashi>", "</SPAN></TD>"},       {"class=daoshi>", "</SPAN><BR>"},
    {"<TD><SPAN>", "<SPAN><BR>"},           {"<SPAN><BR>", "</SPAN></SPAN></TD>"},
};

enum class Shape { mobile, train };

// Mobile and IP replies: table rows with Chinese cells, quotes, commas and line breaks, the
// markers at the very end. Train replies: timetable rows.
Text MakeReply(Shape shape, std::size_t size) {
  const Text row = shape == Shape::train ? GBK(kTrainRow) : GBK("<tr><td class='bb'>深圳市宝安区</td><td>\"0755\",区号</td></tr>\r\n");
  const Text tail = shape == Shape::train ? Text() : GBK("prov:广东city:深圳simtype:移动}本站主数据：广东 深圳</li>");
  Text reply;
  reply.reserve(size + tail.size());
  while (reply.size() + row.size() + tail.size() <= size) reply += row;
  return reply + tail;
}

const Text& Reply(Shape shape, std::size_t size) {
  static std::map<std::pair<Shape, std::size_t>, Text> replies;
  auto key = std::make_pair(shape, size);
  auto it = replies.find(key);
  if (it == replies.end()) it = replies.emplace(key, MakeReply(shape, size)).first;
  return it->second;
}

void ScanWithMemchr(const Text& reply) {
  benchmark::DoNotOptimize(reply.data());  // read again each time, not hoisted out of the loop
  benchmark::DoNotOptimize(memchr(reply.data(), '\0', reply.size()));  // absent: every byte is looked at
}

using Routine = void (*)(const Text&);

// Seconds per call of each bare run, by routine and reply size, for the loaded runs to compare with.
std::map<std::pair<Routine, int64_t>, double>& BareSeconds() {
  static std::map<std::pair<Routine, int64_t>, double> seconds;
  return seconds;
}

void Measure(benchmark::State& state, Shape shape, Routine routine, bool loaded) {
  if (loaded) bench_support::LoadProgramOnce();
  const Text& reply = Reply(shape, static_cast<std::size_t>(state.range(0)));
  // Small replies run several times a timing so the clock's own cost stays out of it.
  const int repeats = reply.size() < (64u << 10) ? 64 : 1;
  double routine_seconds = 0, memchr_seconds = 0;
  for (auto _ : state) {
    auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) routine(reply);
    routine_seconds += SecondsSince(began);
    began = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) ScanWithMemchr(reply);
    memchr_seconds += SecondsSince(began);
  }
  const double calls = static_cast<double>(state.iterations()) * repeats;
  state.SetBytesProcessed(static_cast<int64_t>(calls * static_cast<double>(reply.size())));
  state.counters["vs_memchr"] = routine_seconds / memchr_seconds;
  state.counters["us_per_call"] = routine_seconds / calls * 1e6;
  const auto key = std::make_pair(routine, state.range(0));
  if (!loaded) {
    BareSeconds()[key] = routine_seconds / calls;
    return;
  }
  auto bare = BareSeconds().find(key);
  if (bare != BareSeconds().end()) state.counters["vs_bare"] = routine_seconds / calls / bare->second;
}

void StripQuotesRoutine(const Text& reply) { benchmark::DoNotOptimize(StripQuotes(reply)); }
void StripLineBreaksRoutine(const Text& reply) { benchmark::DoNotOptimize(StripLineBreaks(reply)); }
void TextBetweenRoutine(const Text& reply) { benchmark::DoNotOptimize(TextBetween(reply, "simtype:", "}")); }
void SliceBetweenRoutine(const Text& reply) {
  benchmark::DoNotOptimize(SliceBetween(reply, GBK("本站主数据："), "</li>"));
}
// The train page's eight columns, in mode 0, as the page cuts them.
void CollectTrainColumns(const Text& reply) {
  for (const auto& markers : kTrainMarkers) {
    List<Text> cells;
    CollectBetween(reply, markers[0], markers[1], cells, 0);
    benchmark::DoNotOptimize(cells.Count());
  }
}
void CollectCellsWithBreaks(const Text& reply) {
  List<Text> cells;
  CollectBetween(reply, "<td", "</td>", cells, 1);
  benchmark::DoNotOptimize(cells.Count());
}
void RegexCellsRoutine(const Text& reply) {
  List<Text> cells;
  RegexFindAll("'bb'>(.*?)</td>[^\\s]*", reply, cells, 1);
  benchmark::DoNotOptimize(cells.Count());
}
void RegexPlacesRoutine(const Text& reply) {
  List<Text> places;
  RegexFindAll("[\\s]*[^\x01-\x80]{2,}", reply, places);
  benchmark::DoNotOptimize(places.Count());
}

#define ROUTINE_BENCHMARKS(suffix, loaded)                                                                          \
  void BM_StripQuotes##suffix(benchmark::State& s) { Measure(s, Shape::mobile, StripQuotesRoutine, loaded); }       \
  void BM_StripLineBreaks##suffix(benchmark::State& s) { Measure(s, Shape::mobile, StripLineBreaksRoutine, loaded); } \
  void BM_TextBetween##suffix(benchmark::State& s) { Measure(s, Shape::mobile, TextBetweenRoutine, loaded); }       \
  void BM_SliceBetween##suffix(benchmark::State& s) { Measure(s, Shape::mobile, SliceBetweenRoutine, loaded); }     \
  void BM_CollectTrainColumns##suffix(benchmark::State& s) { Measure(s, Shape::train, CollectTrainColumns, loaded); } \
  void BM_CollectBetweenMode1##suffix(benchmark::State& s) {                                                        \
    Measure(s, Shape::mobile, CollectCellsWithBreaks, loaded);                                                      \
  }                                                                                                                 \
  void BM_RegexFindAll##suffix(benchmark::State& s) { Measure(s, Shape::mobile, RegexCellsRoutine, loaded); }       \
  void BM_RegexFindAllPlaces##suffix(benchmark::State& s) { Measure(s, Shape::mobile, RegexPlacesRoutine, loaded); }
ROUTINE_BENCHMARKS(, false)
ROUTINE_BENCHMARKS(Loaded, true)

#define REPLY_SIZES Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)
#define REGISTER_ROUTINES(suffix)                            \
  BENCHMARK(BM_StripQuotes##suffix)->REPLY_SIZES;            \
  BENCHMARK(BM_StripLineBreaks##suffix)->REPLY_SIZES;        \
  BENCHMARK(BM_TextBetween##suffix)->REPLY_SIZES;            \
  BENCHMARK(BM_SliceBetween##suffix)->REPLY_SIZES;           \
  BENCHMARK(BM_CollectTrainColumns##suffix)->REPLY_SIZES;    \
  BENCHMARK(BM_CollectBetweenMode1##suffix)->REPLY_SIZES;    \
  BENCHMARK(BM_RegexFindAll##suffix)->REPLY_SIZES;           \
  BENCHMARK(BM_RegexFindAllPlaces##suffix)->REPLY_SIZES;
// Bare first: loading the program is for the rest of the process.
REGISTER_ROUTINES()
REGISTER_ROUTINES(Loaded)

}  // namespace
