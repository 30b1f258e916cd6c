#include "app/extract.h"

#include <utility>
#include <vector>

#include "platform/runtime/byte_search.h"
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
  const runtime::MarkerSearch starts(start_marker, true);
  const runtime::MarkerSearch ends(end_marker, true);
  // Where each piece lies; the pieces are made once all are known, so the list is sized once.
  std::vector<runtime::PieceBounds> found;
  runtime::PieceWalk walk;
  constexpr std::size_t kBatch = 64;
  for (;;) {
    runtime::PieceBounds batch[kBatch];
    const std::size_t count = starts.FindPieces(ends, text, walk, batch, kBatch);
    for (std::size_t i = 0; i < count; ++i) {
      found.push_back(batch[i]);
      ProcessPendingMessages();
    }
    if (count < kBatch) break;
  }
  List<Text> pieces;
  pieces.Reserve(static_cast<int>(found.size()));
  const bool breaks_to_blanks = mode.Or(0) == 1;
  for (const runtime::PieceBounds& bounds : found) {
    Text& piece = AppendPiece(pieces, text.data() + bounds.begin, bounds.end - bounds.begin, text.size() - bounds.begin);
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
