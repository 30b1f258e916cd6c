// Page shapes that make an HTML tree builder's work outgrow the page, bound to a WebPage as the
// lookup pages do. Each must stay within seconds and a few hundred megabytes; run one shape per
// process (--benchmark_filter=NAME) under /usr/bin/time -v to read its peak memory.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/browser/dom.h"
#include "platform/browser/html_document.h"
#include "tests/fixtures/pages/blow_up_shapes.h"
#include "webpage/web_page.h"

namespace {

using blow_up::Repeat;

std::string Shape(int which) {
  const std::size_t cap = browser::kMaxParsedBytes;
  switch (which) {
    case 0:
      return blow_up::ReopenedFormatting();
    case 1:
      return blow_up::ManyAttributes("x");
    case 2:
      return "<!-->" + Repeat("<div>", 40000) + "x";
    case 3:
      return "<noscript>" + Repeat("<div>", 40000) + "x";
    case 4:
      return Repeat("<div>", cap / 5);
    case 5:
      return Repeat("<i>a", cap / 4);
    case 6:
      return Repeat("<div>", 250) + Repeat("<div></div>", (cap - 1250) / 11);
    case 7:
      return Repeat("<b a b c d e f g h>", cap / 19);
    default:
      return Repeat("<p>" + Repeat("<font color=red>", 60) + "x</p>", cap / 1000);
  }
}

void BindHostilePage(benchmark::State& state) {
  std::string page = Shape(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    WebPage web_page;
    web_page.AttachDocument(browser::ParseHtmlDocument(page));
    benchmark::DoNotOptimize(web_page.DivCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BindHostilePage)
    ->ArgName("shape")
    ->DenseRange(0, 8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
