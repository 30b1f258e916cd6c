// GDI+ start-up: the version asked for and the token kept.
#include <gtest/gtest.h>

#include "app/globals.h"
#include "gdiplus/gdiplus_module.h"

namespace {

struct StartCase {
  OptionalArg<UINT32> version;
  UINT32 asked;
};

TEST(GdiplusStartUp, AsksForVersionOneUnlessToldAndKeepsTheToken) {
  // Cleared first, so a non-zero token afterwards must come from this start-up.
  GdiplusToken = 0;
  InitGdiplusModule();
  EXPECT_EQ(gdiplus::LastStartedVersion(), 1u);
  EXPECT_NE(GdiplusToken, 0u);

  // The case without a version follows the one asking for 3, so a version carried over from the
  // previous start would show up as 3 instead of 1.
  const StartCase cases[] = {{UINT32{3}, 3}, {{}, 1}, {UINT32{2}, 2}};
  for (const StartCase& c : cases) {
    const ULONG_PTR token = StartGdiplus(c.version);
    EXPECT_EQ(gdiplus::LastStartedVersion(), c.asked);
    EXPECT_NE(token, 0u);
    EXPECT_EQ(GdiplusToken, token) << "the global holds the token of the start-up";
  }
}

}  // namespace
