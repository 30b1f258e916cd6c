/*
 * Covers the buffered mode of Graphics, where drawing goes to a memory bitmap and reaches the
 * target DC only when it is blitted. TargetDc stands in for a window's DC and lets the tests read
 * the copied pixels. The usual order is CreateBuffered, draw, then BlitTo, BlitAll or
 * AlphaBlendTo, and only after that a look at the target. Other tests compare live GDI and GDI+
 * object counts to show that rebuilding or deleting a buffer leaves nothing behind.
 */
#include "gdiplus/graphics.h"

#include <gtest/gtest.h>

#include "platform/runtime/gbk.h"
#include "tests/gdiplus/wrapper_fixture.h"
#include "tests/platform/gdiplus/image_fixtures.h"

namespace {

// A bitmap in a memory DC to act as the target DC of a buffer.
class TargetDc {
 public:
  // The object selected before is remembered, because the destructor needs it to free the bitmap.
  TargetDc(int width, int height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    previous_ = SelectObject(dc_, bitmap_);
  }
  ~TargetDc() {
    // A bitmap still selected into a DC cannot be deleted, so the old object goes back in first.
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  COLORREF Pixel(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
};

using GraphicsTest = Wrappers;

TEST_F(GraphicsTest, DeleteOnEmptyAndAfterFailedBuild) {
  Graphics graphics;
  LastStatus = Gdiplus::Ok;
  EXPECT_FALSE(graphics.Delete());
  EXPECT_FALSE(graphics.Delete());
  // A null target DC makes the build fail, and the Delete after it must find nothing half-built to
  // release.
  EXPECT_FALSE(graphics.CreateBuffered(nullptr, 10, 10));
  EXPECT_FALSE(graphics.Delete());
  // None of the calls above may record an error: deleting an empty graphics returns false but
  // leaves LastStatus as it was.
  EXPECT_EQ(LastStatus, Gdiplus::Ok);
  EXPECT_FALSE(graphics.BlitTo(0, 0, 5, 5));
}

TEST_F(GraphicsTest, RebuildingReleasesTheFirstBuffer) {
  TargetDc target(30, 20);
  // Counted after the target exists, so its own DC and bitmap are part of the baseline and do not
  // disturb the comparisons.
  const int gdi_before = win32::LiveGdiObjectCount();
  const int gdiplus_before = gdiplus::LiveGdiplusObjectCount();
  Graphics graphics;
  ASSERT_TRUE(graphics.CreateBuffered(target.dc(), 30, 20));
  // Kept as a raw handle so that its deletion can be checked once the wrapper has moved on to a
  // second buffer.
  const HDC first = graphics.GetMemoryDC();
  const int one_buffer_gdi = win32::LiveGdiObjectCount();
  const int one_buffer_gdiplus = gdiplus::LiveGdiplusObjectCount();
  ASSERT_GT(one_buffer_gdi, gdi_before);
  ASSERT_GT(one_buffer_gdiplus, gdiplus_before);

  ASSERT_TRUE(graphics.CreateBuffered(target.dc(), 30, 20));
  // GetObjectType gives 0 for a handle that no longer names a live object.
  EXPECT_EQ(GetObjectType(first), 0u) << "the first buffer's memory DC is deleted";
  EXPECT_EQ(win32::LiveGdiObjectCount(), one_buffer_gdi) << "one buffer's DC and bitmap, not two";
  EXPECT_EQ(gdiplus::LiveGdiplusObjectCount(), one_buffer_gdiplus) << "one graphics object, not two";
  EXPECT_NE(graphics.GetMemoryDC(), nullptr);

  EXPECT_TRUE(graphics.Delete());
  EXPECT_EQ(graphics.GetMemoryDC(), nullptr);
  EXPECT_EQ(win32::LiveGdiObjectCount(), gdi_before);
  EXPECT_EQ(gdiplus::LiveGdiplusObjectCount(), gdiplus_before);
}

TEST_F(GraphicsTest, FillThenBlitReachesTheTarget) {
  TargetDc target(30, 20);
  Graphics graphics;
  ASSERT_TRUE(graphics.CreateBuffered(target.dc(), 30, 20));
  SolidBrush red;
  ASSERT_TRUE(red.Create(0xffff0000));
  ASSERT_TRUE(graphics.FillRectangle(red, 0, 0, 30, 20));
  // Only 10 by 10 pixels are copied although the whole buffer is red, so (15, 15) on the target
  // must still be black.
  ASSERT_TRUE(graphics.BlitTo(0, 0, 10, 10));
  EXPECT_EQ(target.Pixel(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(target.Pixel(15, 15), RGB(0, 0, 0));
  ASSERT_TRUE(graphics.BlitAll());  // no window: the buffer's own size
  EXPECT_EQ(target.Pixel(29, 19), RGB(255, 0, 0));
}

TEST_F(GraphicsTest, AlphaBlendUsesTheLowByteOfAlpha) {
  // 256 is 0x100, whose low byte is 0, so it blends as fully transparent and the target stays
  // black, just as for alpha 0.
  struct Case {
    int alpha;
    COLORREF expected;
  } cases[] = {{255, RGB(255, 255, 255)}, {0, RGB(0, 0, 0)}, {256, RGB(0, 0, 0)}};
  for (const Case& c : cases) {
    TargetDc target(8, 8);
    Graphics graphics;
    ASSERT_TRUE(graphics.CreateBuffered(target.dc(), 8, 8));
    SolidBrush white;
    white.Create(0xffffffff);
    graphics.FillRectangle(white, 0, 0, 8, 8);
    graphics.AlphaBlendTo(0, 0, 8, 8, c.alpha);
    EXPECT_EQ(target.Pixel(3, 3), c.expected) << c.alpha;
  }
}

TEST_F(GraphicsTest, DrawImageScalesTheWholePicture) {
  TargetDc target(160, 110);
  Graphics graphics;
  ASSERT_TRUE(graphics.CreateBuffered(target.dc(), 160, 110));
  Image empty;
  EXPECT_FALSE(graphics.DrawImage(empty, 0, 0, 10, 10));
  Image picture;
  fixtures::Bytes png = fixtures::Png(75, 50);
  ASSERT_TRUE(picture.LoadFromBytes(ByteSet(png.begin(), png.end())));
  // The 75 by 50 picture is doubled to 150 by 100, which puts the borders between quadrants at x =
  // 75 and y = 50. The first two pixels checked lie on either side of them.
  ASSERT_TRUE(graphics.DrawImage(picture, 0, 0, 150, 100));
  graphics.BlitAll();
  EXPECT_EQ(target.Pixel(70, 45), RGB(255, 0, 0));    // still the top-left quadrant at twice the size
  EXPECT_EQ(target.Pixel(80, 55), RGB(255, 255, 255));
  EXPECT_EQ(target.Pixel(155, 105), RGB(0, 0, 0));    // outside the destination
  ImageAttributes none;
  // Attributes that were never created are accepted, as is an omitted source unit.
  EXPECT_TRUE(graphics.DrawImageRectRect(picture, 0, 0, 10, 10, 0, 0, 10, 10, {}, &none));
}

TEST_F(GraphicsTest, FrameStyleTextLinesAndRectangles) {
  TargetDc target(120, 40);
  Graphics graphics;
  ASSERT_TRUE(graphics.CreateBuffered(target.dc(), 120, 40));
  ASSERT_TRUE(graphics.SetSmoothingMode(2));
  SolidBrush white, black;
  white.Create(0xffffffff);
  black.Create(0xff000000);
  graphics.FillRectangle(white, 0, 0, 120, 40);
  Font font;
  ASSERT_TRUE(font.CreateByName(GBK("宋体"), 13.0f, {}, 2));
  StringFormat default_format;
  // The format wrapper was never created; drawing must still work with its empty handle.
  ASSERT_TRUE(graphics.DrawString(GBK("手机号码"), font, black, Gdiplus::RectF{2, 2, 100, 20}, &default_format));
  // Drawing empty text counts as success, not as a failure.
  EXPECT_TRUE(graphics.DrawString("", font, black, Gdiplus::RectF{2, 2, 100, 20}));
  Pen pen;
  ASSERT_TRUE(pen.Create(0xff0000ff, 1.0f));
  ASSERT_TRUE(graphics.DrawLine(pen, 0, 30, 119, 30));
  ASSERT_TRUE(graphics.DrawRectangle(pen, 100, 32, 10, 5));
  graphics.BlitAll();
  // Counts dark pixels inside the text's layout rectangle, x 2 to 101 and y 2 to 21. The blue
  // shapes also have a low red value, so they are kept at row 30 and below, out of the count. The
  // threshold of 20 avoids tying the test to exact glyph shapes.
  int inked = 0;
  for (int y = 2; y < 22; ++y)
    for (int x = 2; x < 102; ++x) inked += GetRValue(target.Pixel(x, y)) < 128;
  EXPECT_GT(inked, 20);
  EXPECT_EQ(target.Pixel(50, 30), RGB(0, 0, 255));
  // The right edge of the rectangle is at 100 + 10 = 110, and row 34 lies between its top at 32
  // and its bottom at 37.
  EXPECT_EQ(target.Pixel(110, 34), RGB(0, 0, 255));
  Font missing;
  EXPECT_FALSE(missing.CreateByName("No Such Font 42", 13.0f));
  // A failed font creation leaves no handle behind, and drawing with such a font is refused.
  EXPECT_EQ(missing.GetNativeHandle(), nullptr);
  EXPECT_FALSE(graphics.DrawString("x", missing, black, Gdiplus::RectF{0, 0, 10, 10}));
}

}  // namespace
