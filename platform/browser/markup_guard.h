// Bounds what the tree builder does with a page before it sees it.
//
// The guard reads the markup once, the way the tokenizer does, and follows the stack of open
// elements and the list of formatting elements as the tree builder keeps them (implied ends of
// P, LI, cells and rows, formatting elements closed by a new A or by their end tag, markers of
// cells). Where a page would make the builder's work grow faster than the page (very deep
// nesting, formatting elements re-opened in every paragraph, thousands of attributes on one
// element, millions of nodes), it cuts the markup that does it and keeps the text. A page within
// the limits comes back unchanged, so an ordinary page keeps every element.
//
// It also makes NOSCRIPT hold text, as in a browser that runs scripts: the tag is renamed to
// NOFRAMES (same length), which the builder reads as raw text in HEAD and BODY alike, and the
// renamed tags are listed so the tree can name them NOSCRIPT again.
#pragma once

#include <cstddef>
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
  std::size_t attributes = 250000;        // in the whole page
  std::size_t reopened = 1u << 17;        // formatting elements opened again, in the whole page
  // Elements, texts and comments in the whole page: at up to 700 bytes a node for the parser's
  // tree and ours together, next to the page's own copies, this keeps a page under 400 MB
  // (a page of 5 MB and 100,000 elements has some 200,000 nodes).
  std::size_t nodes = 400000;
};

struct GuardedMarkup {
  std::string_view original;
  std::string rewritten;
  bool rewrote = false;
  std::vector<std::size_t> noscript_tags;  // offsets in Text() of the renamed start tags, ascending
  bool cut = false;                        // whether a limit removed markup

  // What to parse: the page itself, or its rewritten copy.
  std::string_view Text() const { return rewrote ? std::string_view(rewritten) : original; }
};

GuardedMarkup GuardMarkup(std::string_view html, const GuardLimits& limits = {});

}  // namespace browser
