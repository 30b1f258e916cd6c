// The seven extraction routines of the lookup pages on any reply and any markers.
#include <cstdint>
#include <string>

#include "app/extract.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  // The order of these reads defines the input layout: three zero-ended texts, one byte for a mode
  // of 0 to 2, then the reply.
  const Text start = input.Piece(16);
  const Text end = input.Piece(16);
  const Text pattern = input.Piece(64);
  const int mode = input.Number(3);
  const Text reply = input.Rest();

  const Text unquoted = StripQuotes(reply);
  fuzz::Require(unquoted.find('"') == Text::npos, "no quote left");
  fuzz::Require(StripCommas(reply).find(',') == Text::npos, "no comma left");
  // One pass: "\r\r\n\n" keeps the CR LF that removing the inner pair makes.
  const Text joined = StripLineBreaks(reply);
  std::size_t pairs = 0;
  // Stepping by 2 counts each pair once: "a\r\n\r\nb" holds two pairs, so its 6 bytes must shrink
  // to 2.
  for (std::size_t at = reply.find("\r\n"); at != Text::npos; at = reply.find("\r\n", at + 2)) ++pairs;
  fuzz::Require(joined.size() == reply.size() - 2 * pairs, "every CR LF pair removed, nothing else");
  const Text between = TextBetween(reply, start, end);
  // TextBetween may give this fixed 8-byte text instead of a piece, and that can be longer than a
  // short reply.
  fuzz::Require(between.size() <= reply.size() || between == "\xBB\xF1\xC8\xA1\xCA\xA7\xB0\xDC", "piece from reply");
  fuzz::Require(SliceBetween(reply, start, end).size() <= reply.size(), "slice inside reply");
  List<Text> pieces;
  // If this 7-byte entry stayed in the list, the size check below would fail for replies under 7
  // bytes.
  pieces.Append("dropped");
  CollectBetween(reply, start, end, pieces, mode);
  for (const Text& piece : pieces) fuzz::Require(piece.size() <= reply.size(), "collected piece from reply");
  List<Text> matches;
  RegexFindAll(pattern, reply, matches, mode);
  return 0;
}
