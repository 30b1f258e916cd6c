// The rule of the page guard: a page that gumbo alone parses within the parser's bounds comes out
// of the program's parse exactly as gumbo alone gives it, element for element and text for text;
// only a page past a bound is cut. The pages are made of misnested markup repeated hundreds of
// times, as sloppy sites write it, or are the fuzz bytes themselves.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/browser/dom.h"
#include "platform/browser/markup_guard.h"
#include "tests/platform/browser/same_as_gumbo.h"

namespace {

// Small enough that pages which blow up reach it, large enough that ordinary ones do not.
constexpr std::size_t kMemory = 8u << 20;
constexpr std::size_t kMaxPage = 48u << 10;

const char* const kPieces[] = {
    "<select name=a><option>1<select name=b><option>2</select>", "<select><option><option>",
    "<select><option></optgroup>", "<select><option><hr>", "<table><tr><div>", "<table><colgroup>foo",
    "<p><button><table>", "<table><i>a<b>b<div>c</i>", "<b><nobr>1<table><nobr></b><i><nobr>2<nobr></i>3",
    "<a><svg><tr><input></a>", "<label>x<select name=c><option>b</label>", "<select>", "</select>", "<option>",
    "<optgroup>", "</option>", "<input name=i>", "<keygen>", "<textarea>t</textarea>", "<table>", "</table>",
    "<tr>", "</tr>", "<td>", "</td>", "<th>", "<tbody>", "<thead>", "</tbody>", "<caption>", "</caption>",
    "<col>", "<colgroup>", "</colgroup>", "<p>", "</p>", "<b>", "</b>", "<i>", "</i>", "<a href=/x>", "</a>",
    "<nobr>", "</nobr>", "<font color=red>", "</font>", "<u>", "<s>", "<em>", "<strong>", "<div>", "</div>",
    "<span>", "</span>", "<li>", "</li>", "<ul>", "</ul>", "<ol>", "<dd>", "<dt>", "<dl>", "<form>", "</form>",
    "<button>", "</button>", "<svg>", "</svg>", "<math>", "</math>", "<foreignObject>", "<desc>", "<mi>",
    "<mtext>", "<annotation-xml encoding=text/html>", "<g>", "<path/>", "<script>x</script>",
    "<style>s</style>", "<title>t</title>", "<template>", "</template>", "<iframe>f</iframe>", "<xmp>x</xmp>",
    "<h1>", "</h1>", "<h2>", "<marquee>", "</marquee>", "<object>", "<applet>", "<hr>", "<br>", "</br>",
    "<img src=i>", "<image>", "<isindex>", "<!-- c -->", "<!-->", "<!--->", "text", " ", "\n", "&amp;",
    "&nbsp", "<label>", "</label>", "<center>", "<pre>\n", "<listing>", "<noembed>n</noembed>",
    "<noframes>n</noframes>", "</body>", "</html>", "<body>", "<head>", "<html>", "<menu>", "<menuitem>",
    "<ruby><rt>", "<rp>", "<![CDATA[c]]>", "<frame>", "<frameset>", "<address>", "<main>", "<details>",
    "<summary>", "<plaintext>", "<a name=n><table><a>", "<table><td><b><tr><td></b>", "<p><table><p>",
    "<div><b></div></b>", "<b><p></b></p>", "<i><div><b></i></div>", "<table><form><tr>",
    "<select><table>", "<table><select><td>", "<svg><desc><table>", "<math><mi><select>",
};
constexpr int kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);

// Runs of pieces, each run repeated up to some hundreds of times, inside an ordinary page.
std::string MakePage(fuzz::Input& input) {
  std::string page = "<html><head><title>page</title></head><body><div id=top>top</div>\n";
  while (!input.AtEnd() && page.size() < kMaxPage) {
    std::string run;
    int pieces = 1 + input.Number(4);
    for (int k = 0; k < pieces; ++k) {
      int choice = input.Number(256);
      if (choice < kPieceCount) run += kPieces[choice];
      else if (choice < 200) run += kPieces[choice % kPieceCount];
      else run += input.Piece(24);  // the fuzzer's own bytes
    }
    int times = input.Number(8) == 0 ? 1 : 1 + input.Number(256) * 2;
    for (int i = 0; i < times && page.size() < kMaxPage; ++i) page += run;
  }
  return page + "<table id=list><tr><td>K1</td><td>a</td></tr></table><div id=end>end</div></body></html>";
}

bool HasNoscript(const std::string& page) {
  std::string lower = page;
  same_as_gumbo::Lower(lower);
  return lower.find("noscript") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::string page = input.Number(4) == 0 ? input.Rest() : MakePage(input);
  // NOSCRIPT holds text in the program, as in a browser that runs scripts: gumbo alone differs.
  if (HasNoscript(page)) return 0;
  auto tree = browser::ParseDocument(page, kMemory);
  std::optional<std::string> alone = same_as_gumbo::GumboAlone(page, kMemory);
  if (!tree->ParseCut()) {
    fuzz::Require(alone.has_value(), "a page the parse did not cut is within gumbo's memory");
    fuzz::Require(same_as_gumbo::Outline(*tree) == *alone, "a page within the bounds parses as gumbo alone");
    return 0;
  }
  // A cut page: past a tag's attributes, the builder's work or the memory, and for nothing else.
  const browser::GuardedMarkup measured = browser::GuardMarkup(page);
  fuzz::Require(measured.cut == measured.attributes_cut, "the guard cuts an ordinary page only for a tag's attributes");
  if (measured.attributes_cut || measured.costly) return 0;
  fuzz::Require(!alone.has_value(), "a page within the bounds is not cut");
  return 0;
}
