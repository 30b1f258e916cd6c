#include "app/extract.h"

#include <algorithm>
#include <memory>
#include <utility>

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
  // For "a[[xy]]" with the markers "[[" and "]]", start is 2, piece_start 4 and end 6, so 2
  // characters are taken: "xy".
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
  // Both searches began at the front of the text, so the end marker can lie ahead of the piece;
  // the length would then be negative.
  if (end < piece_start) return Text();
  return TextMid(text, piece_start, end - piece_start);
}

namespace {

// Appends the `size` bytes at `at`, where a short piece is copied by a fixed-size copy that
// the compiler does in registers: `room` says how many bytes may be read from `at`.
void AppendPiece(List<Text>& pieces, const char* at, std::size_t size, std::size_t room) {
  constexpr std::size_t kShort = 15;  // what a Text holds without allocating
  if (size > kShort || room < kShort) {
    pieces.Emplace(at, size);
    return;
  }
  pieces.Emplace(at, kShort).resize(size);
}

// Where the pieces of one walk lie, grown as they are found. One is kept per thread between
// calls, so a warm walk allocates nothing; a walk run from a handler inside another (the pump
// lets handlers run) takes its own.
class BoundsBuffer {
 public:
  runtime::PieceBounds* Room(std::size_t used, std::size_t wanted) {
    if (capacity_ - used < wanted) {
      const std::size_t grown = std::max(capacity_ * 2, used + wanted);
      std::unique_ptr<runtime::PieceBounds[]> larger(new runtime::PieceBounds[grown]);
      std::copy(bounds_.get(), bounds_.get() + used, larger.get());
      bounds_ = std::move(larger);
      capacity_ = grown;
    }
    return bounds_.get() + used;
  }
  const runtime::PieceBounds* Data() const { return bounds_.get(); }
  // A buffer grown for a huge text is not kept.
  void Trim() {
    if (capacity_ > kKept) *this = BoundsBuffer();
  }
  bool busy = false;

 private:
  static constexpr std::size_t kKept = 1 << 16;
  std::unique_ptr<runtime::PieceBounds[]> bounds_;
  std::size_t capacity_ = 0;
};

}  // namespace

void CollectBetween(const Text& text, const Text& start_marker, const Text& end_marker, List<Text>& result,
                    OptionalArg<int> mode) {
  const runtime::MarkerSearch starts(start_marker, true);
  const runtime::MarkerSearch ends(end_marker, true);
  static thread_local BoundsBuffer kept;
  BoundsBuffer own;
  BoundsBuffer& found = kept.busy ? own : kept;
  struct Release {
    BoundsBuffer& buffer;
    ~Release() {
      buffer.busy = false;
      buffer.Trim();
    }
  } release{found};
  found.busy = true;
  // The pieces are made once all are known, so the list is sized once.
  runtime::PieceWalk walk;
  std::size_t count = 0;
  constexpr std::size_t kBatch = 256;
  for (;;) {
    const std::size_t taken = starts.FindPieces(ends, text, walk, found.Room(count, kBatch), kBatch);
    count += taken;
    ProcessPendingMessagesForItems(taken);
    if (taken < kBatch) break;
  }
  List<Text> pieces;
  pieces.Reserve(static_cast<int>(count));
  const char* const data = text.data();
  const std::size_t size = text.size();
  const runtime::PieceBounds* const bounds = found.Data();
  for (std::size_t i = 0; i < count; ++i)
    AppendPiece(pieces, data + bounds[i].begin, bounds[i].end - bounds[i].begin, size - bounds[i].begin);
  if (mode.Or(0) == 1)
    for (Text& piece : pieces)
      if (TextFind(piece, "<BR>") != -1) piece = TextReplaceAll(piece, "<BR>", " ");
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
