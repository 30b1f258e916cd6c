/*
 * Tests text layout on GBK byte strings without a window: where characters start, how text splits
 * into lines and which line a position belongs to. FixedWidth takes the place of a font, so each
 * expected break can be worked out by hand.
 */
#include "platform/controls/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/gbk.h"

namespace controls {
namespace {

// Every character 6 pixels wide, double-byte ones 12.
int FixedWidth(std::string_view character) { return character.size() == 2 && character[0] != '\r' ? 12 : 6; }

// Cuts the text by each line's byte range. A CR LF falls outside the ranges, but the space a line
// wraps at stays on its end.
std::vector<std::string> Lines(const std::string& text, int width, bool wrap,
                               LineBreaks breaks = LineBreaks::CrLfOnly) {
  std::vector<std::string> shown;
  for (const TextLine& line : LayoutLines(text, width, wrap, breaks, FixedWidth))
    shown.push_back(text.substr(line.begin, line.end - line.begin));
  return shown;
}

TEST(TextLayout, CharactersStepOverDoubleBytesAndCrLf) {
  const std::string text = "a" + GBK("中") + "\r\nb";
  // The double-byte character takes bytes 1 and 2, CR LF counts as one character at 3, and the
  // last entry, 6, is the end of the text.
  EXPECT_EQ(CharStarts(text), (std::vector<std::size_t>{0, 1, 3, 5, 6}));
  EXPECT_EQ(SnapToCharStart(text, 2), 1u);  // inside the double-byte character
  EXPECT_EQ(SnapToCharStart(text, 4), 3u);  // between CR and LF
  EXPECT_EQ(PreviousCharStart(text, 5), 3u);
  EXPECT_EQ(NextCharStart(text, 1), 3u);
  // A trail byte in the ASCII range is not mistaken for a character start.
  const std::string trail_like = GBK("丂") + "A";  // 0x81 0x40, then 'A'
  EXPECT_EQ(CharStarts(trail_like), (std::vector<std::size_t>{0, 2, 3}));
}

TEST(TextLayout, LinesTable) {
  struct Case {
    std::string text;
    int width;
    bool wrap;
    std::vector<std::string> lines;
  };
  // At width 36 six characters fit; "aaa bbb" needs 42, so the line breaks after the space. In the
  // last row 12 + 12 exceeds 20, so the double-byte character moves down whole.
  const std::vector<Case> cases = {
      {"", 100, true, {""}},
      {"one\r\ntwo", 100, false, {"one", "two"}},
      {"one\r\n", 100, false, {"one", ""}},
      {"\r\n\r\n", 100, true, {"", "", ""}},
      {"aaa bbb ccc", 36, true, {"aaa ", "bbb ", "ccc"}},
      {"aaa bbb ccc", 48, false, {"aaa bbb ccc"}},
      {"abcdefghij", 30, true, {"abcde", "fghij"}},  // no break opportunity: cut at the width
      {GBK("中文字"), 24, true, {GBK("中文"), GBK("字")}},
      {"ab" + GBK("中"), 20, true, {"ab", GBK("中")}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.text, c.width, c.wrap), c.lines) << c.text;
}

TEST(TextLayout, LabelsAlsoBreakAtLoneNewlines) {
  EXPECT_EQ(Lines("a\nb", 100, false, LineBreaks::AnyNewline), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Lines("a\nb", 100, false, LineBreaks::CrLfOnly), (std::vector<std::string>{"a\nb"}));
}

TEST(TextLayout, PositionAtAWrapBelongsToTheNextLine) {
  const std::string text = "aaa bbb";
  const auto lines = LayoutLines(text, 30, true, LineBreaks::CrLfOnly, FixedWidth);
  ASSERT_EQ(lines.size(), 2u);
  // Five characters fit in 30 pixels, so the lines cover bytes 0 to 3 and 4 to 6. Position 4 ends
  // one and begins the other; 7, the end of the text, stays on the last.
  EXPECT_EQ(LineOfPosition(lines, 3), 0u);
  EXPECT_EQ(LineOfPosition(lines, 4), 1u);
  EXPECT_EQ(LineOfPosition(lines, 7), 1u);
}

}  // namespace
}  // namespace controls
