#include "app/extract.h"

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

void CollectBetween(const Text& text, const Text& start_marker, const Text& end_marker, List<Text>& result,
                    OptionalArg<int> mode) {
  List<Text> pieces;
  const TextSearch start_search(start_marker, true);
  const TextSearch end_search(end_marker, true);
  const int start_length = TextLength(start_marker);
  // Each start is searched from right after the one before; an end marker may serve several
  // starts, so ends are walked with overlaps.
  TextOccurrences starts(start_search, text, start_length);
  TextOccurrences ends(end_search, text, 1);
  for (int start = starts.AtOrAfter(1); start != -1; start = starts.AtOrAfter(start + start_length)) {
    const int piece_start = start + start_length;
    const int end = ends.AtOrAfter(piece_start);
    // No end marker after this start means none after any later start either.
    if (end == -1) break;
    pieces.Append(TextMid(text, piece_start, end - piece_start));
    if (mode.Or(0) == 1) {
      Text& piece = pieces[pieces.Count()];
      if (TextFind(piece, "<BR>") != -1) piece = TextReplaceAll(piece, "<BR>", " ");
    }
    ProcessPendingMessages();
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
