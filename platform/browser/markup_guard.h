// Bounds what the tree builder does with a page before it sees it.
//
// The guard reads the markup once, the way the tokenizer does. Two things concern single tags
// and are always done: attributes past the limits are dropped (the tokenizer compares each new
// attribute with all before it), and NOSCRIPT is made to hold text, as in a browser that runs
// scripts: the tag is renamed to NOFRAMES (same length), which the builder reads as raw text in
// HEAD and BODY alike, and the renamed tags are listed so the tree can name them NOSCRIPT again.
//
// Beyond that it follows the stack of open elements and the list of formatting elements as the
// tree builder keeps them (implied ends of P, LI, cells and rows, formatting elements closed by a
// new A or by their end tag, markers of cells), to count the steps the builder takes through
// them: most tokens make it search the stack, and every character the list. In kMeasure that is
// all: the page goes to the parser as it is, whatever the follow makes of it, unless the count
// passes `work` (then `costly`). The parser's memory is bounded by its allocator (parse_pool.h).
//
// A page that costs too much in either is read again in kCut, which cuts, from the point where a
// limit is reached, the markup that makes the builder's work grow faster than the page (very
// deep nesting, formatting elements re-opened in every paragraph, nodes past the memory) and
// keeps the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

struct GuardLimits {
  // Open elements, reopened formatting elements included. Past `depth` an element is cut when
  // it would go straight into one of its own name (a run of DIVs with nothing between), so
  // what follows the run (a table, its cells) keeps its shape; past `hard_depth` every one is.
  std::size_t depth = 256;
  std::size_t hard_depth = 320;
  std::size_t formatting = 64;            // formatting elements after the last marker
  std::size_t attributes_per_tag = 256;   // the builder compares each new attribute with the earlier ones
  std::size_t reopened = 1u << 17;        // formatting elements opened again, in the whole page
  // Steps of the builder through its stack and list, in the whole page: some 0.3 s of them. An
  // ordinary page of 5 MB takes some 2 * 10^7; a page nested 250 deep for 32 MB, 1.5 * 10^9.
  std::uint64_t work = 400000000;
  // kCut: the parser's memory for the page, as the guard estimates it from its nodes.
  std::uint64_t bytes = UINT64_MAX;
};

enum class GuardMode {
  kMeasure,  // tag limits and NOSCRIPT only; counts the work
  kCut,      // every limit
};

struct GuardedMarkup {
  std::string_view original;
  std::string rewritten;
  bool rewrote = false;
  std::vector<std::size_t> noscript_tags;  // offsets in Text() of the renamed start tags, ascending
  bool cut = false;                        // whether a limit removed markup
  bool attributes_cut = false;             // whether attributes past the limit of a tag were
  bool costly = false;                     // kMeasure: the work passed its limit (Text() is then partial)

  // What to parse: the page itself, or its rewritten copy.
  std::string_view Text() const { return rewrote ? std::string_view(rewritten) : original; }
};

GuardedMarkup GuardMarkup(std::string_view html, GuardMode mode = GuardMode::kMeasure, const GuardLimits& limits = {});

}  // namespace browser
