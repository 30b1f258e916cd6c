// The runtime's text operations on GBK byte strings. Positions are 1-based bytes and -1
// means "not found"; nothing here ever reads or writes outside the text it is given.
//
// Searching is a byte search: ignoring case folds the ASCII letters A-Z/a-z only, and a
// match may begin on the second byte of a double-byte character, as the runtime's own
// find does. Upper/lower case conversion, in contrast, leaves double-byte characters whole.
// Every operation is linear in the size of its input.
#pragma once

#include <cstdint>

#include "platform/runtime/byte_search.h"
#include "platform/runtime/types.h"

int TextLength(const Text& text);

// Position of the first `what` at or after byte `from`; -1 when absent. An empty `what`
// is never found, so loops that step past a find always advance.
int TextFind(const Text& text, const Text& what, int from = 1, bool ignore_case = false);

// One `what` searched for again and again (a marker cut out of a page piece by piece): the
// search is prepared once. FindIn answers as TextFind does.
class TextSearch {
 public:
  explicit TextSearch(Text what, bool ignore_case = false) : what_(std::move(what)), search_(what_, ignore_case) {}
  TextSearch(const TextSearch&) = delete;
  TextSearch& operator=(const TextSearch&) = delete;
  int FindIn(const Text& text, int from = 1) const;

 private:
  friend class TextOccurrences;
  const Text what_;
  const runtime::MarkerSearch search_;
};

// The occurrences of a search in one text, asked for left to right: each one taken at least
// `step` bytes after the one before (1 lets them overlap). They are found in batches, so a
// walk over the whole text costs about one search however many there are.
class TextOccurrences {
 public:
  TextOccurrences(const TextSearch& search, const Text& text, int step);
  // The first occurrence at or after byte `position`, as TextFind would give it; -1 when there
  // is none. Positions asked for must not go back.
  int AtOrAfter(int position);

 private:
  static constexpr std::size_t kBatch = 64;
  const TextSearch& search_;
  const Text& text_;
  const std::size_t step_;
  std::size_t batch_[kBatch];
  std::size_t count_ = 0, index_ = 0;
  std::size_t resume_ = 0;  // where the next batch begins
};

// The bytes of `text` whose positions lie in [start, start + length), so any start and
// length give a piece of the text (maybe empty), never an error.
Text TextMid(const Text& text, int start, int length);
Text TextLeft(const Text& text, int length);
Text TextRight(const Text& text, int length);

// Every occurrence of `what`, scanning left to right without overlap, replaced once.
// An empty `what` leaves the text as it is.
Text TextReplaceAll(const Text& text, const Text& what, const Text& replacement, bool ignore_case = false);

// The pieces between separators; an empty text gives an empty list and an empty
// separator gives the whole text as the one piece.
List<Text> TextSplit(const Text& text, const Text& separator);

Text CharText(int code);  // one byte: the low eight bits of code
Text IntToText(std::int64_t value);
// Leading blanks, an optional sign, then decimal digits up to the first non-digit; 0 when
// there are none. Values beyond the 64-bit range stop at its limits.
std::int64_t TextToInt64(const Text& text);

Text TextUpper(const Text& text);
Text TextLower(const Text& text);
Text TextTrim(const Text& text);  // blanks, tabs, CR and LF at both ends

// Every byte outside unreserved ASCII (A-Z a-z 0-9 - _ . ~) as %XX in upper-case hex, for
// what a user typed going into a URL query or a form body.
Text TextUrlEncode(const Text& text);
