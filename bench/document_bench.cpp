// Binding a WebPage to a 5 MB page of 100,000 elements, against gumbo's parse alone.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/browser/html_document.h"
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

void GumboParseAlone(benchmark::State& state) {
  const std::string& page = BigPage();
  for (auto _ : state) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    benchmark::DoNotOptimize(output);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(GumboParseAlone)->Unit(benchmark::kMillisecond);

double g_gumbo_seconds = 0;
double g_gumbo_best = 1e9;

void AttachDocumentAndLists(benchmark::State& state) {
  const std::string& page = BigPage();
  // The limit: gumbo's best of three parses of the same page.
  for (int run = 0; g_gumbo_seconds == 0 && run < 3; ++run) {
    auto begin = std::chrono::steady_clock::now();
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    g_gumbo_best = std::min(g_gumbo_best, took);
    if (run == 2) g_gumbo_seconds = g_gumbo_best;
  }
  double total = 0;
  for (auto _ : state) {
    auto begin = std::chrono::steady_clock::now();
    WebPage web_page;
    web_page.AttachDocument(browser::ParseHtmlDocument(page));
    benchmark::DoNotOptimize(web_page.DivCount() + web_page.HiddenCount() + web_page.LinkCount());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  state.counters["ratio_to_gumbo"] = total / static_cast<double>(state.iterations()) / g_gumbo_seconds;
  state.counters["elements"] = 100000;
}
BENCHMARK(AttachDocumentAndLists)->Unit(benchmark::kMillisecond);

}  // namespace
