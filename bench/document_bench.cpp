// Binding a WebPage to a 5 MB page of 100,000 elements, against gumbo's parse alone given the same
// allocator and options as the program gives it.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <time.h>

#include <cstdio>
#include <string>

#include "platform/browser/html_document.h"
#include "platform/browser/parse_pool.h"
#include "webpage/web_page.h"

namespace {

// A pretty-printed page of table rows, links, form fields and DIVs: 13 elements a row and
// 7692 rows make 100,002 elements with the skeleton, about 5 MB.
const std::string& BigPage() {
  static const std::string page = [] {
    std::string html = "<html><head><title>big</title></head><body>\n<table class=\"list\">\n";
    const std::string filler(28, 'x');
    for (int row = 0; row < 7692; ++row) {
      std::string n = std::to_string(row);
      html += "  <tr class=\"evens\" train=\"K" + n + "\">\n";
      html += "    <td><a href=\"/checi/" + n + "/\">K" + n + "</a></td>\n";
      html += "    <td><div class=\"cell\">" + filler + filler + filler + "</div></td>\n";
      html += "    <td><span>" + filler + filler + "</span><input type=\"hidden\" name=\"h" + n + "\" value=\"" + n + "\"></td>\n";
      html += "    <td><input type=\"text\" name=\"t" + n + "\"><input type=\"checkbox\" name=\"c" + n + "\"></td>\n";
      html += "    <td><p>" + filler + filler + filler + filler + filler + filler + filler + filler + "</p></td>\n";
      html += "  </tr>\n";
    }
    html += "</table>\n</body></html>\n";
    return html;
  }();
  return page;
}

// CPU time of this thread: on a shared machine, time spent waiting for a core is not counted.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The floor: gumbo's parse of the page alone, from the same pool and with the same options as
// ours, and the tree freed as ours is, with the pool.
double GumboParseSeconds(const std::string& page) {
  double begin = ThreadSeconds();
  {
    browser::ParsePool pool;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    benchmark::DoNotOptimize(pool.Parse(options, page.data(), page.size()));
  }
  return ThreadSeconds() - begin;
}

// Ours: the page decoded, guarded, parsed into our tree, bound to a WebPage and its lists
// made, all freed again.
double BindSeconds(const std::string& page) {
  double begin = ThreadSeconds();
  {
    WebPage web_page;
    web_page.AttachDocument(browser::ParseHtmlDocument(page));
    benchmark::DoNotOptimize(web_page.DivCount() + web_page.HiddenCount() + web_page.LinkCount());
  }
  return ThreadSeconds() - begin;
}

// Both in every iteration, so that a machine busy with other work slows both alike: the
// ratio of the sums is the figure to read (goal: within 1.15).
void BindAgainstGumbo(benchmark::State& state) {
  const std::string& page = BigPage();
  double gumbo = 0, ours = 0;
  for (auto _ : state) {
    gumbo += GumboParseSeconds(page);
    ours += BindSeconds(page);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["gumbo_ms"] = gumbo / n * 1000;
  state.counters["ours_ms"] = ours / n * 1000;
  state.counters["ratio_to_gumbo"] = ours / gumbo;
  state.counters["elements"] = 100000;
  std::printf("paired ratio, binding a WebPage to gumbo's parse with the same pool and options: %.3f (%lld pairs)\n",
              ours / gumbo, static_cast<long long>(state.iterations()));
}
BENCHMARK(BindAgainstGumbo)->Unit(benchmark::kMillisecond)->Iterations(16);

}  // namespace
