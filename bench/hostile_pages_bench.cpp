// Page shapes that make an HTML tree builder's work outgrow the page, bound to a WebPage as the
// lookup pages do. Each must stay within seconds and a few hundred megabytes; run one shape per
// process (--benchmark_filter=NAME) under /usr/bin/time -v to read its peak memory.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/browser/dom.h"
#include "platform/browser/html_document.h"
#include "webpage/web_page.h"

namespace {

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string Shape(int which) {
  const std::size_t cap = browser::kMaxParsedBytes;
  switch (which) {
    case 0: {  // distinct formatting elements closed by </p>, reopened in every paragraph
      std::string page = "<p>";
      for (int i = 0; i < 500; ++i) page += "<font class=c" + std::to_string(i) + ">";
      return page + "</p>" + Repeat("<p>x</p>", 8000);
    }
    case 1: {  // one element with 100,000 attributes
      std::string page = "<div";
      for (int i = 0; i < 100000; ++i) page += " a" + std::to_string(i) + "=" + std::to_string(i);
      return page + ">x</div>";
    }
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
