#include "app/extract.h"

#include <utility>
#include <vector>

#include "platform/runtime/gbk.h"
#include "platform/runtime/regex.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/text.h"

Text StripQuotes(const Text& text) { return TextReplaceAll(text, "\"", ""); }

Text StripCommas(const Text& text) { return TextReplaceAll(text, ",", ""); }

Text StripLineBreaks(const Text& text) { return TextReplaceAll(text, "\r\n", ""); }

Text TextBetween(const Text& text, const Text& start_marker, const Text& end_marker) {
  const int start = TextFind(text, start_marker, 1, true);
  if (start == -1) return GBK("获取失败");
  const int piece_start = start + TextLength(start_marker);
  const int end = TextFind(text, end_marker, piece_start, true);
  if (end == -1) return GBK("获取失败");
  return TextMid(text, piece_start, end - piece_start);
}

Text SliceBetween(const Text& text, const Text& start_marker, const Text& end_marker) {
  const int start = TextFind(text, start_marker);
  const int end = TextFind(text, end_marker);
  if (start == -1 || end == -1) return Text();
  const int piece_start = start + TextLength(start_marker);
  if (end < piece_start) return Text();
  return TextMid(text, piece_start, end - piece_start);
}

namespace {

// Appends the `size` bytes at `at`, where a short piece is copied by a fixed-size copy that
// the compiler does in registers: `room` says how many bytes may be read from `at`.
Text& AppendPiece(List<Text>& pieces, const char* at, std::size_t size, std::size_t room) {
  constexpr std::size_t kShort = 15;  // what a Text holds without allocating
  if (size > kShort || room < kShort) return pieces.Emplace(at, size);
  Text& piece = pieces.Emplace(at, kShort);
  piece.resize(size);
  return piece;
}

}  // namespace

void CollectBetween(const Text& text, const Text& start_marker, const Text& end_marker, List<Text>& result,
                    OptionalArg<int> mode) {
  const TextSearch start_search(start_marker, true);
  const TextSearch end_search(end_marker, true);
  const int start_length = TextLength(start_marker);
  // Where each piece lies (1-based start, length); the pieces are made once all are known, so
  // the list is sized once.
  std::vector<std::pair<int, int>> found;
  // Each start is searched from right after the one before.
  TextOccurrences starts(start_search, text, start_length);
  // The end found last: it is also the first end for every later piece that begins at or before
  // it, so each stretch of the text is searched for an end once.
  int end = 0;
  for (int start = starts.AtOrAfter(1); start != -1; start = starts.AtOrAfter(start + start_length)) {
    const int piece_start = start + start_length;
    if (piece_start > end) {
      end = end_search.FindIn(text, piece_start);
      // No end marker after this start means none after any later start either.
      if (end == -1) break;
    }
    found.emplace_back(piece_start, end - piece_start);
    ProcessPendingMessages();
  }
  List<Text> pieces;
  pieces.Reserve(static_cast<int>(found.size()));
  const bool breaks_to_blanks = mode.Or(0) == 1;
  for (const auto& [piece_start, length] : found) {
    const std::size_t offset = static_cast<std::size_t>(piece_start - 1);
    Text& piece = AppendPiece(pieces, text.data() + offset, static_cast<std::size_t>(length), text.size() - offset);
    if (breaks_to_blanks && TextFind(piece, "<BR>") != -1) piece = TextReplaceAll(piece, "<BR>", " ");
  }
  result = std::move(pieces);
}

void RegexFindAll(const Text& pattern, const Text& text, List<Text>& result, OptionalArg<int> mode) {
  RegexObject expression;
  expression.Compile(pattern);
  const bool group_only = mode.Or(0) == 1;
  // Taken as they are found: a long list of places never stands as matches and items at once.
  expression.ForEachMatch(text, [&](const RegexMatch& match) {
    result.Append(group_only ? match.Group(1) : match.Whole());
    ProcessPendingMessages();
  });
}
