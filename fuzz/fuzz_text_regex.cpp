// The runtime's text routines and regular expressions on any bytes: positions stay inside
// the text, and no pattern on any subject faults or runs without end.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/runtime/regex.h"
#include "platform/runtime/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const Text what = input.Piece();
  const Text with = input.Piece();
  // Number gives 0 to 255, so both values run from -8 to 247 and cover negative, zero and overlong
  // positions.
  const int from = input.Number(256) - 8;
  const int length = input.Number(256) - 8;
  const bool ignore_case = input.Number(2) == 1;
  const Text text = input.Rest();

  const int found = TextFind(text, what, from, ignore_case);
  // Positions count from 1: a 3-byte text found at 5 ends at 5 + 3 - 1 = 7, so the text needs at
  // least 7 bytes. -1 means not found.
  fuzz::Require(found == -1 || (found >= 1 && found + TextLength(what) - 1 <= TextLength(text)), "find inside text");
  fuzz::Require(TextMid(text, from, length).size() <= text.size(), "mid inside text");
  TextLeft(text, length);
  TextRight(text, length);
  const Text replaced = TextReplaceAll(text, what, with, ignore_case);
  if (what.empty()) fuzz::Require(replaced == text, "empty what replaces nothing");
  const List<Text> pieces = TextSplit(text, what);
  if (!what.empty() && !text.empty()) {
    Text joined;
    // The separator goes back in before every piece but the first, so "a,b" split at "," must
    // rebuild exactly.
    for (int i = 1; i <= pieces.Count(); ++i) joined += (i > 1 ? what : Text()) + pieces[i];
    fuzz::Require(joined == text, "split pieces join back");
  }
  TextToInt64(text);
  fuzz::Require(TextUpper(text).size() == text.size() && TextLower(text).size() == text.size(), "case keeps size");
  TextTrim(text);
  TextUrlEncode(what);

  // The first piece as a pattern, the rest as its subject.
  RegexObject expression;
  // The flag only chooses between passing false and passing nothing, so the omitted argument is
  // exercised too.
  if (expression.Compile(what, ignore_case ? OptionalArg<bool>(false) : OptionalArg<bool>())) {
    expression.Test(text);
    for (const RegexMatch& match : expression.FindAll(text)) {
      fuzz::Require(match.Position() >= 1 && match.Position() + TextLength(match.Whole()) - 1 <= TextLength(text),
                    "match inside text");
      // Match positions count from 1 but compare counts from 0, so a match at 5 is compared from
      // offset 4.
      fuzz::Require(text.compare(static_cast<std::size_t>(match.Position() - 1), match.Whole().size(), match.Whole()) == 0,
                    "match is the bytes of the text");
      // The loop goes one past the last group: with two groups it asks for 0 to 3, so an
      // out-of-range number is tried as well.
      for (int n = 0; n <= match.GroupCount() + 1; ++n) match.Group(n);
    }
  }
  return 0;
}
