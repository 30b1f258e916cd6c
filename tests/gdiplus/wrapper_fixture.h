// Start-up once and leak checks for the wrapper tests.
#pragma once

#include <gtest/gtest.h>

#include "gdiplus/gdip_object.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/surface.h"

class Wrappers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // gtest runs this once for each suite built on the fixture, so the flag keeps start-up to one
    // call per process.
    static bool started = false;
    if (!started) InitGdiplusModule(), started = true;
  }
  void SetUp() override {
    gdiplus_before_ = gdiplus::LiveGdiplusObjectCount();
    gdi_before_ = win32::LiveGdiObjectCount();
    blocks_before_ = global_memory::LiveBlockCount();
  }
  void TearDown() override {
    // Locals of the test body are already destroyed here, so what their destructors release does
    // not count as a leak.
    EXPECT_EQ(gdiplus::LiveGdiplusObjectCount(), gdiplus_before_) << "GDI+ objects leaked";
    EXPECT_EQ(win32::LiveGdiObjectCount(), gdi_before_) << "GDI objects leaked";
    EXPECT_EQ(global_memory::LiveBlockCount(), blocks_before_) << "global memory leaked";
  }
  int gdiplus_before_ = 0, gdi_before_ = 0, blocks_before_ = 0;
};
