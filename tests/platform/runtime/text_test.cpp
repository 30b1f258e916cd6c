#include "platform/runtime/text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/runtime/gbk.h"

namespace {

struct FindCase {
  const char* text;
  const char* what;
  int from;
  bool ignore_case;
  int expected;
};

TEST(TextFind, TableOfCases) {
  // The start position is clamped at the low end only: 0 and -5 search from 1, while 99 finds
  // nothing. From 3 in "abcabc" the "bc" at 2 is already behind, so the answer is 5; from 6 only
  // "c" is left and the answer is -1. An empty marker is never found.
  const FindCase cases[] = {
      {"abcabc", "bc", 1, false, 2},   {"abcabc", "bc", 3, false, 5},  {"abcabc", "bc", 6, false, -1},
      {"abcabc", "BC", 1, false, -1},  {"abcabc", "BC", 1, true, 2},   {"aXbxc", "xC", 1, true, 4},
      {"abc", "", 1, false, -1},       {"", "a", 1, false, -1},        {"abc", "abcd", 1, false, -1},
      {"abc", "a", 0, false, 1},       {"abc", "a", -5, true, 1},      {"abc", "c", 99, false, -1},
      {"abc", "c", 4, true, -1},       {"aaab", "aab", 1, true, 2},    {"PROV:x", "prov:", 1, true, 1},
  };
  for (const FindCase& c : cases)
    EXPECT_EQ(TextFind(c.text, c.what, c.from, c.ignore_case), c.expected)
        << c.text << " / " << c.what << " from " << c.from;
}

// Both searches compare byte by byte, so a naive scan is the reference.
int NaiveFind(const std::string& text, const std::string& what, int from, bool ignore_case) {
  // Folds ASCII capitals only; the bytes of double-byte characters have to match exactly unless
  // they happen to be such letters.
  auto fold = [&](char c) { return ignore_case && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  // The bound is a sum because text.size() - what.size() would wrap around to a huge value for a
  // marker longer than the text.
  for (std::size_t at = static_cast<std::size_t>(std::max(from, 1) - 1); at + what.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < what.size() && fold(text[at + i]) == fold(what[i])) ++i;
    if (i == what.size()) return static_cast<int>(at + 1);
  }
  return -1;
}

// The marker list holds no empty string, because there the two searches differ: the naive scan
// would report the start position, TextFind gives -1.
TEST(TextFind, AgreesWithANaiveScanWithAndWithoutFolding) {
  // Markers short and long, with their letter-free byte first, in the middle, last, twice, or
  // none at all; texts with near misses around those bytes and matches at both ends.
  const char* markers[] = {"<td", "</td>", "prov:", ":x", "a:b:", "simtype", "<", "\x81@", "X<tR", "\r\n", "aab"};
  const std::string texts[] = {
      "<TD><td x</Td>", "prov:PROV:Prov", "a:b:a:b:", "xx:x:X", "SimTypesimtype", "<tr><TR><tr>",
      "\x81@\x81\x40@", "x<Tx<TRx<tr", ":", "", "\r\r\n\n\r", "aaab aab",
  };
  for (bool ignore_case : {false, true})
    for (const char* marker : markers)
      for (const std::string& text : texts)
        for (int from = 1; from <= static_cast<int>(text.size()) + 1; ++from)
          EXPECT_EQ(TextFind(text, marker, from, ignore_case), NaiveFind(text, marker, from, ignore_case))
              << text << " / " << marker << " from " << from << (ignore_case ? " folded" : "");
}

TEST(TextFind, IsAByteSearchEvenInsideDoubleByteCharacters) {
  // The second byte of 丂 (0x81 0x40) is '@': a byte search finds it.
  EXPECT_EQ(TextFind("\x81\x40", "@"), 2);
  // Each character is two bytes, so the third one starts at byte 5.
  EXPECT_EQ(TextFind(GBK("甲乙丙"), GBK("丙")), 5);
}

TEST(TextOccurrences, GiveWhatRepeatedFindsGive) {
  Text text;
  for (int i = 0; i < 300; ++i) text += i % 5 ? "ab<Td>" : GBK("甲<td><TD>");
  for (int step : {1, 4}) {
    const TextSearch search("<td>", true);
    TextOccurrences occurrences(search, text, step);
    // Asked for from places that jump ahead, as a cutting routine asks.
    for (int position = 1; position <= TextLength(text) + 1; position += 37) {
      const int expected = TextFind(text, "<td>", position, true);
      ASSERT_EQ(occurrences.AtOrAfter(position), expected) << position << " step " << step;
      if (expected != -1) position = expected;
    }
  }
  const TextSearch absent("<tr>");
  EXPECT_EQ(TextOccurrences(absent, text, 1).AtOrAfter(1), -1);
}

TEST(TextMid, StaysInsideTheText) {
  struct Case {
    // A start before the text still uses up length: start -3 with length 5 covers positions -3 to
    // 1, and only "a" lies inside. The last case would overflow an int if start and length were
    // simply added.
    int start, length;
    const char* expected;
  } cases[] = {{1, 3, "abc"}, {2, 2, "bc"},  {4, 9, "de"}, {6, 1, ""}, {0, 2, "a"},
               {-3, 5, "a"},  {2, 0, ""},    {2, -1, ""},  {1, 2147483647, "abcde"}};
  for (const Case& c : cases) EXPECT_EQ(TextMid("abcde", c.start, c.length), c.expected) << c.start;
  EXPECT_EQ(TextLeft("abc", 2), "ab");
  EXPECT_EQ(TextLeft("abc", 9), "abc");
  EXPECT_EQ(TextLeft("abc", -1), "");
  EXPECT_EQ(TextRight("abc", 2), "bc");
  EXPECT_EQ(TextRight("abc", 9), "abc");
  EXPECT_EQ(TextRight("abc", 0), "");
}

TEST(TextReplaceAll, ReplacesEveryOccurrenceWithoutOverlap) {
  EXPECT_EQ(TextReplaceAll("a\"b\"\"c", "\"", ""), "abc");
  EXPECT_EQ(TextReplaceAll("aaaa", "aa", "b"), "bb");
  EXPECT_EQ(TextReplaceAll("x<BR>y<br>z", "<BR>", " "), "x y<br>z");
  EXPECT_EQ(TextReplaceAll("x<BR>y<br>z", "<bR>", " ", true), "x y z");
  // An empty search text leaves the input as it is; it matches nowhere.
  EXPECT_EQ(TextReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(TextReplaceAll("abc", "q", "x"), "abc");
  EXPECT_EQ(TextReplaceAll("", "q", "x"), "");
  EXPECT_EQ(TextReplaceAll("ab", "b", "bb"), "abb");  // the replacement is not searched again
}

TEST(TextReplaceAll, RemovingOneByteAgreesWithANaiveCopyAtEveryPlaceInAWord) {
  // Texts of every length up to three words, the byte at each place, next to bytes that
  // differ from it only in the high bit.
  for (std::size_t length = 0; length <= 24; ++length) {
    // When at equals length no extra quote is placed, which leaves just the regular ones at 3, 10
    // and 17.
    for (std::size_t at = 0; at <= length; ++at) {
      std::string text;
      // The quote is 0x22 and 0xA2 is the same byte with the high bit set. For length 5 and at 0
      // the text is quote, 0xA2, x, quote, x, and 0xA2, x, x must remain.
      for (std::size_t i = 0; i < length; ++i) text += i == at || i % 7 == 3 ? '"' : i % 2 ? '\xA2' : 'x';
      std::string expected;
      for (char c : text)
        if (c != '"') expected += c;
      EXPECT_EQ(TextReplaceAll(text, "\"", ""), expected) << length << " " << at;
    }
  }
}

TEST(TextSplit, PiecesBetweenSeparators) {
  auto as_vector = [](const List<Text>& list) { return std::vector<Text>(list.begin(), list.end()); };
  // Empty pieces are kept, so three separators give four pieces.
  EXPECT_EQ(as_vector(TextSplit("a,b,,c", ",")), (std::vector<Text>{"a", "b", "", "c"}));
  EXPECT_EQ(as_vector(TextSplit(",a,", ",")), (std::vector<Text>{"", "a", ""}));
  EXPECT_EQ(as_vector(TextSplit("a--b", "--")), (std::vector<Text>{"a", "b"}));
  EXPECT_EQ(as_vector(TextSplit("abc", "")), (std::vector<Text>{"abc"}));
  // Empty text gives no pieces at all, not one empty piece.
  EXPECT_TRUE(TextSplit("", ",").IsEmpty());
  // Lists are indexed from 1, so [2] is the second piece.
  EXPECT_EQ(TextSplit("a b", " ")[2], "b");
}

TEST(TextNumbers, ConvertBothWays) {
  struct Case {
    const char* text;
    // Eleven-digit numbers such as 13800138000 do not fit in 32 bits. Parsing skips leading
    // blanks, takes a sign and stops at the first non-digit; a leading zero does not mean octal,
    // and values out of range stick at the nearest limit.
    std::int64_t expected;
  } cases[] = {{"13800138000", 13800138000LL},
               {"  -42x", -42},
               {"+7", 7},
               {"012345678901", 12345678901LL},
               {"abc", 0},
               {"", 0},
               {"-", 0},
               {"99999999999999999999", INT64_MAX},
               {"-99999999999999999999", INT64_MIN},
               {"-9223372036854775808", INT64_MIN},
               {"9223372036854775807", INT64_MAX}};
  for (const Case& c : cases) EXPECT_EQ(TextToInt64(c.text), c.expected) << c.text;
  EXPECT_EQ(IntToText(13800138000LL), "13800138000");
  EXPECT_EQ(IntToText(-5), "-5");
  EXPECT_EQ(CharText(128), "\x80");
  EXPECT_EQ(CharText(1), "\x01");
  // Only the size is checked, since comparing with a literal would stop at the zero byte and see
  // an empty string.
  EXPECT_EQ(CharText(0).size(), 1u);
}

TEST(TextCase, ChangesAsciiLettersAndKeepsDoubleByteCharactersWhole) {
  EXPECT_EQ(TextUpper("abZ9"), "ABZ9");
  EXPECT_EQ(TextLower("ABz9"), "abz9");
  // 0x81 0x61 is one character whose second byte is 'a'; it must survive.
  EXPECT_EQ(TextUpper("a\x81\x61" "b"), "A\x81\x61" "B");
  // Here 0x41 is the second half of a pair and stays, though alone it would be 'A'; only the Z
  // after it changes.
  EXPECT_EQ(TextLower("\x81\x41Z"), "\x81\x41z");
  EXPECT_EQ(TextTrim(" \t\r\nab c \n"), "ab c");
  EXPECT_EQ(TextTrim("   "), "");
}

TEST(TextUrlEncode, EncodesEverythingButUnreservedAscii) {
  EXPECT_EQ(TextUrlEncode("1.2.3.4"), "1.2.3.4");
  EXPECT_EQ(TextUrlEncode("a b&c=d/e?"), "a%20b%26c%3Dd%2Fe%3F");
  // The GBK bytes are encoded one by one, two per character, not their UTF-8 form.
  EXPECT_EQ(TextUrlEncode(GBK("提交")), "%CC%E1%BD%BB");
  EXPECT_EQ(TextUrlEncode("-_.~%\x01"), "-_.~%25%01");
}

TEST(TextLength, CountsBytes) {
  EXPECT_EQ(TextLength(GBK("甲乙丙")), 6);
  EXPECT_EQ(TextLength(""), 0);
}

}  // namespace
