#include "platform/controls/edit_buffer.h"

#include <gtest/gtest.h>

#include "platform/runtime/gbk.h"

namespace controls {
namespace {

TEST(EditBuffer, ReplaceSelectionKeepsWholeCharactersWithinTheLimit) {
  struct Case {
    std::string before;
    std::size_t limit;
    std::string insert;
    std::string after;
    EditBuffer::Fit fit;
  };
  using Fit = EditBuffer::Fit;
  // A limit of 0 means no limit. In the fifth row "ab" leaves 3 of 5 bytes: the first character
  // takes 2, the second would end at 6 and is dropped, so the result is Part.
  const std::vector<Case> cases = {
      {"", 0, "hello", "hello", Fit::All},
      {"abc", 4, "de", "abcd", Fit::Part},
      {"abc", 4, GBK("中"), "abc", Fit::None},  // would cross the limit: refused whole
      {"ab", 4, GBK("中"), "ab" + GBK("中"), Fit::All},
      {"ab", 5, GBK("中文"), "ab" + GBK("中"), Fit::Part},
      {"a", 3, "\r\n\r\n", "a\r\n", Fit::Part},  // CR LF is never split
  };
  for (const Case& c : cases) {
    EditBuffer buffer;
    buffer.SetText(c.before);
    buffer.SetLimit(c.limit);
    // The insertion happens at the caret, so it must stand at the end for the expected texts to
    // hold.
    buffer.MoveCaret(c.before.size(), false);
    EXPECT_EQ(buffer.ReplaceSelection(c.insert), c.fit) << c.before << "+" << c.insert;
    EXPECT_EQ(buffer.text(), c.after);
  }
}

// The caret lands on a character of the text as it now is, whatever the inserted bytes
// make of the bytes around them.
TEST(EditBuffer, TheCaretAfterAnInsertSitsBetweenCharactersOfTheResult) {
  struct Case {
    const char* what;
    std::string before;
    std::size_t at;
    std::string insert;
    std::size_t caret;
  };
  const Case cases[] = {
      {"lone lead byte before a letter", "ABC", 0, "\x81", 2},
      {"letters ending in a lead byte", "ABC", 1, "xy\xB0", 5},
      {"CR before LF", "a\nb", 1, "\r", 3},
      {"CR before a letter", "ab", 1, "\r", 2},
      {"letter after a lone lead byte", "\x81", 1, "A", 2},
      {"a whole character", "ab", 1, GBK("中"), 3},
  };
  for (const Case& c : cases) {
    EditBuffer buffer;
    buffer.SetText(c.before);
    buffer.MoveCaret(c.at, false);
    EXPECT_EQ(buffer.ReplaceSelection(c.insert), EditBuffer::Fit::All) << c.what;
    EXPECT_EQ(buffer.text(), c.before.substr(0, c.at) + c.insert + c.before.substr(c.at)) << c.what;
    EXPECT_EQ(buffer.caret(), c.caret) << c.what;
    EXPECT_FALSE(buffer.has_selection()) << c.what;
    buffer.MoveCaret(buffer.caret(), false);
    EXPECT_EQ(buffer.caret(), c.caret) << c.what << ": already on a character start";
  }
}

TEST(EditBuffer, ReplacingASelectionFreesItsRoom) {
  EditBuffer buffer;
  buffer.SetText("1234");
  buffer.SetLimit(4);
  buffer.SetSelection(1, 3);
  // The text is full at 4 bytes, but replacing "23" frees 2. The caret ends behind the insert, at
  // 1 + 2 = 3.
  EXPECT_EQ(buffer.ReplaceSelection("ab"), EditBuffer::Fit::All);
  EXPECT_EQ(buffer.text(), "1ab4");
  EXPECT_EQ(buffer.caret(), 3u);
}

TEST(EditBuffer, SelectionSnapsAndClamps) {
  EditBuffer buffer;
  const std::string text = GBK("中文") + "ab";
  buffer.SetText(text);
  // An end of -1 means the end of the text, and a start of 1 falls inside the first character and
  // snaps back to 0.
  buffer.SetSelection(1, -1);
  EXPECT_EQ(buffer.selection_begin(), 0u);  // inside a double-byte character
  EXPECT_EQ(buffer.selection_end(), text.size());
  buffer.SetSelection(-1, 0);  // removes the selection, keeps the caret
  EXPECT_FALSE(buffer.has_selection());
  EXPECT_EQ(buffer.caret(), text.size());
  // The text has 6 bytes, so 100 is cut down to 6.
  buffer.SetSelection(2, 100);
  EXPECT_EQ(buffer.SelectedText(), GBK("文") + "ab");
}

TEST(EditBuffer, DeletingStepsOverWholeCharacters) {
  EditBuffer buffer;
  buffer.SetText("a\r\n" + GBK("中"));
  buffer.MoveCaret(buffer.text().size(), false);
  // The size goes from 5 to 3 to 1: two bytes for the character, then two for CR LF.
  EXPECT_TRUE(buffer.DeleteBackward());
  EXPECT_EQ(buffer.text(), "a\r\n");
  EXPECT_TRUE(buffer.DeleteBackward());
  EXPECT_EQ(buffer.text(), "a");
  buffer.MoveCaret(0, false);
  EXPECT_FALSE(buffer.DeleteBackward());
  EXPECT_TRUE(buffer.DeleteForward());
  EXPECT_EQ(buffer.text(), "");
  EXPECT_FALSE(buffer.DeleteForward());
}

}  // namespace
}  // namespace controls
