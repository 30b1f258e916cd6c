#include "app/home_page.h"

#include <gtest/gtest.h>

namespace {

struct VersionOrder {
  const char* published;
  bool newer;
};

TEST(IsNewerVersion, ComparesBytesAsUnsignedWithTheShorterPrefixFirst) {
  const VersionOrder cases[] = {
      {"1.0", false}, {"0.9", false}, {"1", false},       {"", false},         {"1.1", true},
      {"10", true},   {"1.0\r\n", true}, {"<html>", true}, {"\xB0\xE6", true},  // a GBK lead byte sorts high
  };
  for (const VersionOrder& c : cases) EXPECT_EQ(IsNewerVersion(c.published, "1.0"), c.newer) << c.published;
}

}  // namespace
