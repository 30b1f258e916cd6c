#include "platform/win32/codepage.h"
#include "platform/runtime/gbk.h"

#include <gtest/gtest.h>

TEST(Codepage, RoundTripsChineseThroughUtf16AndUtf8) {
  const std::string gbk = "\xD6\xD0\xCE\xC4" "abc";  // 中文abc
  EXPECT_EQ(GBK("中文abc"), gbk);
  EXPECT_EQ(codepage::GbkToUtf8(gbk), "中文abc");
  EXPECT_EQ(codepage::Utf16ToGbk(codepage::GbkToUtf16(gbk)), gbk);
  EXPECT_EQ(codepage::Utf8ToGbk("中文abc"), gbk);
}

TEST(Codepage, UnmappableBecomesQuestionMarkAndInvalidInputDoesNotStop) {
  EXPECT_EQ(codepage::Utf8ToGbk("a\xF0\x9F\x98\x80" "b"), "a?b");  // an emoji GBK cannot hold
  EXPECT_EQ(codepage::GbkToUtf8("a\x81"), "a\xEF\xBF\xBD");      // cut-off double byte
  EXPECT_EQ(codepage::Utf8ToGbk("x\xFFy"), "x?y");
}

// Characters GBK lacks but has a close one for are written as it, as the platform does.
TEST(Codepage, BestFitForSpacesHyphensAndMarkedLetters) {
  struct Case {
    const char* utf8;
    const char* gbk;
  } cases[] = {
      {"北京\u00A0下辖", "\xB1\xB1\xBE\xA9 \xCF\xC2\xCF\xBD"},  // the no-break space of &nbsp;
      {"a\u2003b\u2009c", "a b c"},
      {"x\u00ADy\u2011z", "x-y-z"},
      {"Ni\u00F1o \u00C7a \u00DCber", "Nino Ca Uber"},
      {"\u00E9", "\xA8\xA6"},  // GBK has it: no fit needed
      {"\u00D7\u00F7", "\xA1\xC1\xA1\xC2"},
      {"\u00FE", "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(codepage::Utf8ToGbk(c.utf8), c.gbk) << c.utf8;
}

TEST(Codepage, WideConversionAsksForSizeThenFills) {
  const char* gbk = "\xD6\xD0";
  int needed = MultiByteToWideChar(CP_ACP, 0, gbk, 2, nullptr, 0);
  ASSERT_EQ(needed, 1);
  WCHAR wide[4] = {};
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, gbk, 2, wide, 4), 1);
  EXPECT_EQ(wide[0], u'中');
  char back[8] = {};
  EXPECT_EQ(WideCharToMultiByte(CP_OEMCP, 0, wide, 1, back, 8, nullptr, nullptr), 2);
  EXPECT_EQ(std::string(back), gbk);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, gbk, 2, wide, 0 + 0), 1);
}

TEST(Codepage, PairsOnBothSidesOfARowsGapsDecode) {
  // The table is built a row at a time; pairs right before and after codes that are no
  // character, and at a row's ends, must still land on their own characters.
  struct Case {
    const char* gbk;
    char16_t unit;
  } cases[] = {{"\x81\x40", u'\u4E02'}, {"\xA8\x95", u'\u301E'}, {"\xA8\xA1", u'\u0101'},
               {"\xA8\xBB", u'\u0251'}, {"\xA8\xBD", u'\u0144'}, {"\xA9\x59", u'\u2121'},
               {"\xA9\x5C", u'\u2010'}, {"\xFE\x4F", u'\uFA29'}};
  for (const Case& c : cases) EXPECT_EQ(codepage::GbkToUtf16(c.gbk), std::u16string(1, c.unit)) << c.gbk;
}
