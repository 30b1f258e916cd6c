/*
 * Drives the GDI+ flat API from start-up to text and judges it by returned status codes, read-back
 * pixels and measured sizes. The start-up test manages its own token; the other tests run on the
 * GdiplusStarted fixture. A typical test gets a graphics from Canvas, creates objects through the
 * API, draws, reads colours with PixelAt as 0xAARRGGBB, and deletes what it created. Canvas is
 * white unless a colour is passed, and tests that need a fresh surface in a loop call
 * ReleaseCanvas between rounds. Images come from generated bytes through Load, so expected sizes
 * and colours follow from the fixture arguments.
 */
#include "platform/gdiplus/gdiplus_flat.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/surface.h"
#include "tests/platform/gdiplus/flat_fixture.h"
#include "tests/platform/gdiplus/image_fixtures.h"
#include "tests/support/near_colour.h"

namespace {

using flat_fixture::GdiplusStarted;
using flat_fixture::Load;
using flat_fixture::Near;

TEST(GdiplusStartup, VersionsAndNotStarted) {
  GpPen* pen = nullptr;
  // The uninitialised answer can only be seen while GDI+ is not running in this process, so the
  // check is skipped if it has already been started.
  if (!gdiplus::IsStarted()) {
    EXPECT_EQ(GdipCreatePen1(0xff000000, 1, UnitWorld, &pen), GdiplusNotInitialized);
  }
  GdiplusStartupInput input;
  input.GdiplusVersion = 7;
  ULONG_PTR token = 0;
  EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
  // The input still asks for version 7 here, so two things are wrong at once. InvalidParameter
  // shows that the null token is reported ahead of the bad version.
  EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
  input.GdiplusVersion = 1;
  ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  EXPECT_NE(token, 0u);
  GdiplusShutdown(token);
}

// Handles that are null, already deleted or of another kind must be turned down with a status,
// which means a call has to recognise a handle before it uses what the handle points to.
TEST_F(GdiplusStarted, NullAndStaleHandlesAreInvalidParameter) {
  GpPen* pen = nullptr;
  ASSERT_EQ(GdipCreatePen1(0xff000000, 1, UnitWorld, &pen), Ok);
  ASSERT_EQ(GdipDeletePen(pen), Ok);
  // Made after the pen is gone, so it may land at the pen's old address. The stale pen calls must
  // fail even then, because a live brush is still not a pen.
  GpSolidFill* brush = nullptr;
  ASSERT_EQ(GdipCreateSolidFill(0xff000000, &brush), Ok);
  REAL width = 0;
  UINT value = 0;
  ARGB colour = 0;
  // The calls run while this array is being filled, in the order listed, and the loop below only
  // compares the stored results. The brush therefore has to stay alive until the array is
  // complete.
  struct Case {
    const char* call;
    Status got;
  } cases[] = {
      {"stale pen width", GdipGetPenWidth(pen, &width)},
      {"stale pen delete", GdipDeletePen(pen)},
      {"null image width", GdipGetImageWidth(nullptr, &value)},
      {"brush as pen", GdipGetPenWidth(reinterpret_cast<GpPen*>(brush), &width)},
      {"null graphics fill", GdipFillRectangle(nullptr, reinterpret_cast<GpBrush*>(brush), 0, 0, 1, 1)},
      {"null brush colour", GdipGetSolidFillColor(nullptr, &colour)},
      {"null font delete", GdipDeleteFont(nullptr)},
      {"null format delete", GdipDeleteStringFormat(nullptr)},
      {"null attributes dispose", GdipDisposeImageAttributes(nullptr)},
      {"null graphics delete", GdipDeleteGraphics(nullptr)},
      {"null stream load", GdipLoadImageFromStream(nullptr, nullptr)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, InvalidParameter) << c.call;
  GdipDeleteBrush(reinterpret_cast<GpBrush*>(brush));
}

TEST_F(GdiplusStarted, LoadedImageMetrics) {
  struct Case {
    const char* name;
    fixtures::Bytes bytes;
    const GUID* format;
  } cases[] = {
      {"png", fixtures::Png(75, 50), &ImageFormatPNG},
      {"jpeg", fixtures::Jpeg(75, 50), &ImageFormatJPEG},
      {"gif", fixtures::Gif(75, 50, 2, 7), &ImageFormatGIF},
      {"bmp", fixtures::Bmp(75, 50, 24), &ImageFormatBMP},
      {"tiff", fixtures::Tiff(75, 50, 1), &ImageFormatTIFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GpImage* image = Load(c.bytes);
    ASSERT_NE(image, nullptr);
    UINT width = 0, height = 0;
    GUID format{};
    EXPECT_EQ(GdipGetImageWidth(image, &width), Ok);
    EXPECT_EQ(GdipGetImageHeight(image, &height), Ok);
    EXPECT_EQ(GdipGetImageRawFormat(image, &format), Ok);
    EXPECT_EQ(width, 75u);
    EXPECT_EQ(height, 50u);
    EXPECT_TRUE(format == *c.format);
    GdipDisposeImage(image);
  }
}

// Two kinds of bad input: text that matches no image format, and a PNG cut to half its bytes,
// which begins correctly and then runs out. Any status but Ok will do, but no image may be handed
// back with it.
TEST_F(GdiplusStarted, BadBytesGiveAStatusNotAnImage) {
  const std::string junk = "this is not a picture at all";
  fixtures::Bytes truncated = fixtures::Png(30, 30);
  truncated.resize(truncated.size() / 2);
  for (const fixtures::Bytes& bytes : {fixtures::Bytes(junk.begin(), junk.end()), truncated}) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    IStream* stream = nullptr;
    // TRUE gives the memory block to the stream, so the Release below frees both and there is no
    // GlobalFree. The block has to be movable for this call, hence GMEM_MOVEABLE.
    CreateStreamOnHGlobal(block, TRUE, &stream);
    GpImage* image = nullptr;
    EXPECT_NE(GdipLoadImageFromStream(stream, &image), Ok);
    EXPECT_EQ(image, nullptr);
    stream->Release();
  }
}

TEST_F(GdiplusStarted, GifFramesAndDelayProperty) {
  GpImage* image = Load(fixtures::Gif(6, 6, 3, 4));
  UINT dims = 0, frames = 0;
  ASSERT_EQ(GdipImageGetFrameDimensionsCount(image, &dims), Ok);
  ASSERT_EQ(dims, 1u);
  GUID dimension{};
  ASSERT_EQ(GdipImageGetFrameDimensionsList(image, &dimension, 1), Ok);
  EXPECT_TRUE(dimension == FrameDimensionTime);
  ASSERT_EQ(GdipImageGetFrameCount(image, &dimension, &frames), Ok);
  EXPECT_EQ(frames, 3u);
  // Frame indexes start at 0, so with three frames the last valid one is 2, and 3 is the first
  // that must be refused.
  EXPECT_EQ(GdipImageSelectActiveFrame(image, &dimension, 3), InvalidParameter);
  EXPECT_EQ(GdipImageSelectActiveFrame(image, &dimension, 1), Ok);

  UINT size = 0;
  // Reading a property takes two calls: one for the size, one to fill a buffer of exactly that
  // size. The buffer holds the PropertyItem header together with its data, and item->value points
  // at that data, so the vector must outlive each use of item.
  ASSERT_EQ(GdipGetPropertyItemSize(image, PropertyTagFrameDelay, &size), Ok);
  std::vector<std::uint8_t> buffer(size);
  auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
  ASSERT_EQ(GdipGetPropertyItem(image, PropertyTagFrameDelay, size, item), Ok);
  // One 32-bit delay per frame: 3 frames of 4 bytes make 12 bytes. The 12 in the next check is a
  // different quantity, the delay stored for the third frame.
  ASSERT_EQ(item->length, 12u);
  EXPECT_EQ(static_cast<const std::uint32_t*>(item->value)[2], 12u);
  EXPECT_EQ(GdipGetPropertyItemSize(image, 0x1234, &size), PropertyNotFound);
  GdipDisposeImage(image);
}

TEST_F(GdiplusStarted, FillAndOnePixelRectangleFollowGdiplusPixelRules) {
  GpGraphics* g = Canvas(20, 20);
  GpSolidFill* red = nullptr;
  GpPen* blue = nullptr;
  GdipCreateSolidFill(0xffff0000, &red);
  GdipCreatePen1(0xff0000ff, 1, UnitWorld, &blue);
  // A fill leaves out its right and bottom edges. From (2, 2) with size 4 by 3 it covers columns 2
  // to 5 and rows 2 to 4, so (5, 4) is the last red pixel and column 6 and row 5 stay white.
  ASSERT_EQ(GdipFillRectangleI(g, reinterpret_cast<GpBrush*>(red), 2, 2, 4, 3), Ok);
  EXPECT_EQ(PixelAt(2, 2), 0xffff0000u);
  EXPECT_EQ(PixelAt(5, 4), 0xffff0000u);
  EXPECT_EQ(PixelAt(6, 4), 0xffffffffu);
  EXPECT_EQ(PixelAt(5, 5), 0xffffffffu);
  // An outline, unlike a fill, includes the far edges: x = 10 with width 5 draws columns 10 and
  // 15, which makes the shape six pixels wide.
  ASSERT_EQ(GdipDrawRectangleI(g, blue, 10, 10, 5, 4), Ok);
  EXPECT_EQ(PixelAt(10, 12), 0xff0000ffu);  // left edge column x
  EXPECT_EQ(PixelAt(15, 12), 0xff0000ffu);  // right edge column x + w
  EXPECT_EQ(PixelAt(12, 14), 0xff0000ffu);  // bottom row y + h
  EXPECT_EQ(PixelAt(12, 12), 0xffffffffu);  // inside stays
  EXPECT_EQ(PixelAt(16, 12), 0xffffffffu);
  GdipDeleteBrush(reinterpret_cast<GpBrush*>(red));
  GdipDeletePen(blue);
}

TEST_F(GdiplusStarted, DrawImageScalesAndPlacesPixelExact) {
  GpGraphics* g = Canvas(40, 40);
  GpImage* picture = Load(fixtures::Png(10, 10));
  // Doubles the 10 by 10 picture into columns and rows 10 to 29. The coloured samples lie well
  // inside their quadrants, and the tolerance of 8 allows for interpolation, while (9, 9) and (30,
  // 30) are the nearest diagonal pixels outside and must stay exactly white.
  ASSERT_EQ(GdipDrawImageRectRect(g, picture, 10, 10, 20, 20, 0, 0, 10, 10, UnitPixel, nullptr, nullptr, nullptr),
            Ok);
  EXPECT_TRUE(Near(PixelAt(12, 12), 0xffff0000u, 8));  // top-left quadrant, red
  EXPECT_TRUE(Near(PixelAt(27, 12), 0xff00ff00u, 8));
  EXPECT_TRUE(Near(PixelAt(12, 27), 0xff0000ffu, 8));
  EXPECT_EQ(PixelAt(9, 9), 0xffffffffu);
  EXPECT_EQ(PixelAt(30, 30), 0xffffffffu);
  // Without a target size the picture is drawn at its own 10 by 10, so nothing is interpolated and
  // the colours can be compared exactly. Column 9 is its last one.
  ASSERT_EQ(GdipDrawImageI(g, picture, 0, 0), Ok);
  EXPECT_EQ(PixelAt(0, 0), 0xffff0000u);
  EXPECT_EQ(PixelAt(9, 0), 0xff00ff00u);
  GdipDisposeImage(picture);
}

// Streams on global memory are decoded where they stand: from their position to their size.
TEST_F(GdiplusStarted, StreamLoadsReadFromThePositionToTheStreamsEnd) {
  const fixtures::Bytes png = fixtures::Png(6, 4);
  // Prefix is the number of bytes ahead of the read position, suffix the number of zero bytes
  // after the picture.
  struct Case {
    const char* name;
    std::size_t prefix, suffix;
    Status want;
  } cases[] = {
      {"at the start", 0, 0, Ok},
      {"after other bytes", 5, 0, Ok},
      {"with slack after it", 0, 9, Ok},
      {"at the end", png.size(), 0, UnknownImageFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A prefix as long as the PNG marks the case where the stream holds the PNG alone and is read
    // from its end, so no bytes are left to decode. In the other cases the prefix is filler with
    // the PNG appended after it.
    fixtures::Bytes bytes(c.prefix == png.size() ? png : fixtures::Bytes(c.prefix, 0x55));
    if (c.prefix != png.size()) bytes.insert(bytes.end(), png.begin(), png.end());
    bytes.insert(bytes.end(), c.suffix, 0);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
    // A new stream stands at position 0, so it is moved past the prefix before loading. With 5
    // filler bytes, a loader that began at 0 would meet 0x55 instead of the PNG signature.
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(c.prefix);
    stream->Seek(to, STREAM_SEEK_SET, nullptr);
    GpImage* image = nullptr;
    EXPECT_EQ(GdipLoadImageFromStream(stream, &image), c.want);
    UINT width = 0;
    if (image != nullptr) GdipGetImageWidth(image, &width), GdipDisposeImage(image);
    // Width keeps its initial 0 when no image came back, so this one check covers both outcomes.
    EXPECT_EQ(width, c.want == Ok ? 6u : 0u);
    stream->Release();
  }
}

// A scaled picture's edges follow one rule whether or not untouched attributes are passed.
TEST_F(GdiplusStarted, UntouchedImageAttributesDrawScaledEdgesAsNoAttributesDo) {
  GpImage* picture = Load(fixtures::Png(2, 2));
  GpImageAttributes* untouched = nullptr;
  ASSERT_EQ(GdipCreateImageAttributes(&untouched), Ok);
  std::vector<ARGB> drawn[2];
  // The first round draws with no attributes at all, the second with an object that was created
  // but never set.
  GpImageAttributes* passed[2] = {nullptr, untouched};
  for (int i = 0; i < 2; ++i) {
    // The tenfold enlargement makes any edge blending spread over several pixels, and the grey
    // background differs from the picture's corner colour, so background mixed into an edge would
    // show. Each round gets its own canvas, so the second does not draw over the first.
    GpGraphics* g = Canvas(20, 20, 0xff808080);
    GdipSetInterpolationMode(g, InterpolationModeBilinear);
    ASSERT_EQ(GdipDrawImageRectRect(g, picture, 0, 0, 20, 20, 0, 0, 2, 2, UnitPixel, passed[i], nullptr, nullptr), Ok);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) drawn[i].push_back(PixelAt(x, y));
    ReleaseCanvas();
  }
  EXPECT_EQ(drawn[0], drawn[1]);
  EXPECT_EQ(drawn[0].front(), 0xffff0000u);  // the corner is the picture's, not the background blended in
  GdipDisposeImageAttributes(untouched);
  GdipDisposeImage(picture);
}

TEST_F(GdiplusStarted, ImageAttributesColourKeyAndMatrix) {
  GpGraphics* g = Canvas(10, 10, 0xff808080);
  GpImage* picture = Load(fixtures::Png(10, 10));
  GpImageAttributes* attributes = nullptr;
  ASSERT_EQ(GdipCreateImageAttributes(&attributes), Ok);
  // Red becomes transparent; then every colour loses its green.
  ASSERT_EQ(GdipSetImageAttributesColorKeys(attributes, ColorAdjustTypeDefault, TRUE, 0xffff0000, 0xffff0000), Ok);
  // An identity matrix with the green-to-green entry set to zero: red, blue and alpha pass
  // unchanged and green comes out as 0.
  ColorMatrix matrix{};
  for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1;
  matrix.m[1][1] = 0;
  ASSERT_EQ(GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE, &matrix, nullptr,
                                              ColorMatrixFlagsDefault),
            Ok);
  ASSERT_EQ(GdipDrawImageRectRect(g, picture, 0, 0, 10, 10, 0, 0, 10, 10, UnitPixel, attributes, nullptr, nullptr),
            Ok);
  // The bitmap type has its own settings, so the default type's colour key does not apply.
  EXPECT_TRUE(Near(PixelAt(1, 1), 0xffff0000u, 8));
  EXPECT_TRUE(Near(PixelAt(8, 1), 0xff000000u, 8));
  EXPECT_TRUE(Near(PixelAt(8, 8), 0xffff00ffu, 8));
  GdipDisposeImageAttributes(attributes);
  GdipDisposeImage(picture);
}

// Text keeps a font per face, size and antialiasing: each mix measures and draws as its own,
// in whatever order they come.
TEST_F(GdiplusStarted, EachFontSizeAndStyleMeasuresAsItsOwn) {
  GpGraphics* g = Canvas(200, 40);
  GpFontFamily* family = nullptr;
  ASSERT_EQ(GdipCreateFontFamilyFromName(u"宋体", nullptr, &family), Ok);
  // Each later entry differs from the first in exactly one respect: size, weight or hint. A font
  // cache that ignored one of these would return the first entry's result for it.
  struct Case {
    REAL size;
    INT style;
    TextRenderingHint hint;
  } cases[] = {
      {13, FontStyleRegular, TextRenderingHintAntiAlias}, {26, FontStyleRegular, TextRenderingHintAntiAlias},
      {13, FontStyleBold, TextRenderingHintAntiAlias},    {13, FontStyleRegular, TextRenderingHintSingleBitPerPixel},
  };
  // The width it measures; what it draws, as pixels inked and pixels only partly inked.
  auto measure = [&](const Case& c, int* inked_pixels, int* grey_pixels) {
    GpFont* font = nullptr;
    GdipCreateFont(family, c.size, c.style, UnitPixel, &font);
    // The hint belongs to the graphics and not to the font, so it is set anew for each case,
    // before the drawing it has to affect.
    GdipSetTextRenderingHint(g, c.hint);
    GdipGraphicsClear(g, 0xffffffff);
    GpSolidFill* black = nullptr;
    GdipCreateSolidFill(0xff000000, &black);
    // A layout box with zero width and height sets no limit, so the text is neither wrapped nor
    // clipped.
    RectF anywhere{0, 0, 0, 0}, bounds{};
    GdipDrawString(g, u"Wide ABC", -1, font, &anywhere, nullptr, reinterpret_cast<GpBrush*>(black));
    GdipMeasureString(g, u"Wide ABC", -1, font, &anywhere, nullptr, &bounds, nullptr, nullptr);
    *inked_pixels = *grey_pixels = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x) {
        // Black text on white has equal channels, so the blue byte alone gives the coverage: 0 is
        // full ink and 0xff is bare paper. Below 0x80 counts as inked; strictly between 0x20 and
        // 0xe0 counts as partly inked, and a pixel may count as both.
        ARGB p = PixelAt(x, y) & 0xff;
        *inked_pixels += p < 0x80;
        *grey_pixels += p > 0x20 && p < 0xe0;
      }
    GdipDeleteBrush(reinterpret_cast<GpBrush*>(black));
    GdipDeleteFont(font);
    return bounds.Width;
  };
  REAL first[4];
  int inked[4], grey[4];
  for (int i = 0; i < 4; ++i) first[i] = measure(cases[i], &inked[i], &grey[i]);
  // Twice the size should give twice the width, with a fifth of the smaller width allowed as
  // slack.
  EXPECT_NEAR(first[1], 2 * first[0], first[0] * 0.2);
  EXPECT_GT(inked[2], inked[0]);  // bold strokes are heavier
  EXPECT_GT(grey[0], 0);
  EXPECT_EQ(grey[3], 0);  // one bit per pixel: no antialiased edge
  // The second pass runs backwards, so each case follows a different one than it did before.
  // Widths and pixel counts must match exactly, since nothing about a case has changed except what
  // was drawn ahead of it.
  for (int i = 3; i >= 0; --i) {
    int inked_again = 0, grey_again = 0;
    EXPECT_EQ(measure(cases[i], &inked_again, &grey_again), first[i]);
    EXPECT_EQ(inked_again, inked[i]);
    EXPECT_EQ(grey_again, grey[i]);
  }
  GdipDeleteFontFamily(family);
}

TEST_F(GdiplusStarted, StringsDrawInsideTheirBoxAndMeasure) {
  GpGraphics* g = Canvas(120, 40);
  GpFontFamily* family = nullptr;
  ASSERT_EQ(GdipCreateFontFamilyFromName(u"宋体", nullptr, &family), Ok);
  GpFont* font = nullptr;
  ASSERT_EQ(GdipCreateFont(family, 13, FontStyleRegular, UnitPixel, &font), Ok);
  GpSolidFill* black = nullptr;
  GdipCreateSolidFill(0xff000000, &black);
  RectF box{10, 5, 100, 20};
  const char16_t* text = u"查询 ABC";
  ASSERT_EQ(GdipDrawString(g, text, -1, font, &box, nullptr, reinterpret_cast<GpBrush*>(black)), Ok);
  int dark = 0, outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      bool inked = (PixelAt(x, y) & 0xff) < 128;
      // Right and bottom are exclusive: the box at (10, 5) of 100 by 20 spans columns 10 to 109
      // and rows 5 to 24.
      bool in_box = x >= 10 && x < 110 && y >= 5 && y < 25;
      (in_box ? dark : outside) += inked;
    }
  EXPECT_GT(dark, 20);
  EXPECT_EQ(outside, 0);
  RectF bounds{};
  INT fitted = 0, lines = 0;
  ASSERT_EQ(GdipMeasureString(g, text, -1, font, &box, nullptr, &bounds, &fitted, &lines), Ok);
  // Two ideographs, a space and three letters: all six characters fit, on one line.
  EXPECT_EQ(fitted, 6);
  EXPECT_EQ(lines, 1);
  EXPECT_GT(bounds.Width, 30);
  EXPECT_LT(bounds.Width, 100);
  // Limits the width to 30 pixels and leaves the height open. Six ideographs at 13 pixels need
  // about 78, so they have to wrap even though the text has no spaces.
  RectF narrow{0, 0, 30, 0};
  ASSERT_EQ(GdipMeasureString(g, u"查询查询查询", -1, font, &narrow, nullptr, &bounds, &fitted, &lines), Ok);
  EXPECT_GE(lines, 2);  // CJK text breaks between characters
  GdipDeleteBrush(reinterpret_cast<GpBrush*>(black));
  GdipDeleteFont(font);
  GdipDeleteFontFamily(family);
}

// A Latin face lacks Chinese characters: they come from a face that has them, so two of
// them draw two different glyphs, neither the Latin face's empty box (what a character
// that no face has still draws), and they measure as wide as their ink.
TEST_F(GdiplusStarted, CharactersTheFaceLacksComeFromAFaceThatHasThem) {
  constexpr int kWidth = 120, kHeight = 40;
  constexpr REAL kEm = 24;
  GpGraphics* g = Canvas(kWidth, kHeight);
  GpFontFamily* family = nullptr;
  ASSERT_EQ(GdipCreateFontFamilyFromName(u"DejaVu Sans", nullptr, &family), Ok);
  GpFont* font = nullptr;
  ASSERT_EQ(GdipCreateFont(family, kEm, FontStyleRegular, UnitPixel, &font), Ok);
  GpSolidFill* black = nullptr;
  GdipCreateSolidFill(0xff000000, &black);
  // Holds the dark pixels row by row and the leftmost and rightmost inked columns. The starting
  // values are reversed on purpose, so the first dark pixel replaces both; a blank canvas leaves
  // left greater than right.
  struct Ink {
    std::vector<bool> dark;
    int left = kWidth, right = -1;
  };
  auto ink = [&]() {
    Ink seen;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        bool dark = (PixelAt(x, y) & 0xff) < 128;
        seen.dark.push_back(dark);
        if (dark) seen.left = std::min(seen.left, x), seen.right = std::max(seen.right, x);
      }
    return seen;
  };
  // Each string is drawn from the same point, so any difference between two pixel maps comes from
  // the glyphs and not from where they stand.
  RectF at{10, 5, 0, 0};
  auto drawn = [&](const char16_t* text) {
    GdipGraphicsClear(g, 0xffffffff);
    EXPECT_EQ(GdipDrawString(g, text, -1, font, &at, nullptr, reinterpret_cast<GpBrush*>(black)), Ok);
    return ink();
  };
  auto driven = [&](const char16_t* text, INT flags) {  // one character at a baseline, as metafile text is
    GdipGraphicsClear(g, 0xffffffff);
    const PointF origin{20, 30};
    EXPECT_EQ(GdipDrawDriverString(g, reinterpret_cast<const UINT16*>(text), 1, font,
                                   reinterpret_cast<GpBrush*>(black), &origin, flags, nullptr),
              Ok);
    return ink();
  };
  // The last character is a surrogate pair from a private use plane. It stands for one that no
  // face has, and so supplies the picture of the empty box.
  const Ink zhong = drawn(u"中"), guo = drawn(u"国"), nowhere = drawn(u"\U0010FFFD");
  EXPECT_TRUE(zhong.dark != guo.dark) << "one glyph for two characters";
  EXPECT_TRUE(zhong.dark != nowhere.dark) << "the empty box";
  EXPECT_TRUE(guo.dark != nowhere.dark) << "the empty box";
  // With flags 0 the values are taken as glyph indexes; with the cmap flag they are taken as
  // characters. The call is given a count of 1, so only the first element is drawn.
  const char16_t box_glyph[] = {0, 0};  // glyph index 0: the face's empty box
  const Ink driven_zhong = driven(u"中", DriverStringOptionsCmapLookup), box = driven(box_glyph, 0);
  EXPECT_TRUE(driven_zhong.dark != box.dark) << "the empty box";
  EXPECT_TRUE(driven_zhong.dark != driven(u"国", DriverStringOptionsCmapLookup).dark) << "one glyph for two";

  // Ideographs are an em wide each: four measure two ems more than two, and the ink of two
  // lies inside what they measure.
  RectF anywhere{10, 5, 0, 0}, two{}, four{};
  ASSERT_EQ(GdipMeasureString(g, u"中国", -1, font, &anywhere, nullptr, &two, nullptr, nullptr), Ok);
  ASSERT_EQ(GdipMeasureString(g, u"中国中国", -1, font, &anywhere, nullptr, &four, nullptr, nullptr), Ok);
  // Subtracting the two widths cancels any padding added around a string. What is left is two
  // ideographs, 48 pixels at an em of 24, give or take 2.4.
  EXPECT_NEAR(four.Width - two.Width, 2 * kEm, kEm * 0.1);
  const Ink pair = drawn(u"中国");
  // Glyphs have some blank space at their sides, so the ink of two is narrower than 48 pixels, but
  // it must span more than 38.4. A pair drawn on top of each other would fail this.
  EXPECT_GT(pair.right - pair.left, 1.6 * kEm);
  EXPECT_GE(pair.left, two.X);
  EXPECT_LE(pair.right, two.X + two.Width);
  GdipDeleteBrush(reinterpret_cast<GpBrush*>(black));
  GdipDeleteFont(font);
  GdipDeleteFontFamily(family);
}

TEST_F(GdiplusStarted, FamiliesResolveOrReportNotFound) {
  GpFontFamily* family = nullptr;
  EXPECT_EQ(GdipCreateFontFamilyFromName(u"No Such Family 123", nullptr, &family), FontFamilyNotFound);
  EXPECT_EQ(family, nullptr);
  ASSERT_EQ(GdipGetGenericFontFamilySansSerif(&family), Ok);
  WCHAR name[LF_FACESIZE] = {};
  ASSERT_EQ(GdipGetFamilyName(family, name, 0), Ok);
  EXPECT_EQ(std::u16string(name), u"Microsoft Sans Serif");
  UINT16 em = 0;
  EXPECT_EQ(GdipGetEmHeight(family, FontStyleRegular, &em), Ok);
  EXPECT_GT(em, 0);
  GdipDeleteFontFamily(family);
  GpFontCollection* installed = nullptr;
  ASSERT_EQ(GdipNewInstalledFontCollection(&installed), Ok);
  INT count = 0, found = 0;
  ASSERT_EQ(GdipGetFontCollectionFamilyCount(installed, &count), Ok);
  ASSERT_GT(count, 0);
  GpFontFamily* first = nullptr;
  // The list has room for one family, and found reports how many were written, not how many are
  // installed.
  ASSERT_EQ(GdipGetFontCollectionFamilyList(installed, 1, &first, &found), Ok);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(GdipDeleteFontFamily(first), Ok);  // the collection keeps it
  EXPECT_EQ(GdipGetFamilyName(first, name, 0), Ok);
}

TEST_F(GdiplusStarted, RepeatedCyclesLeaveNoObjects) {
  fixtures::Bytes png = fixtures::Png(8, 8);
  // Each round deletes all it made, the clone ahead of its source. Over twenty rounds, an object
  // that survived its delete call would pile up.
  for (int round = 0; round < 20; ++round) {
    GpGraphics* g = Canvas(16, 16);
    GpImage* picture = Load(png);
    GpImage* clone = nullptr;
    GdipCloneImage(picture, &clone);
    GpPen* pen = nullptr;
    GdipCreatePen1(0xff102030, 2, UnitPixel, &pen);
    GpStringFormat* format = nullptr;
    GdipCreateStringFormat(0, 0, &format);
    GdipDrawImageRectI(g, clone, 0, 0, 16, 16);
    GdipDrawLineI(g, pen, 0, 0, 15, 15);
    GdipDeleteStringFormat(format);
    GdipDeletePen(pen);
    GdipDisposeImage(clone);
    GdipDisposeImage(picture);
    ReleaseCanvas();
  }
}

TEST_F(GdiplusStarted, PenAndBrushSettersRoundTrip) {
  GpPen* pen = nullptr;
  ASSERT_EQ(GdipCreatePen1(0x80112233, 1, UnitWorld, &pen), Ok);
  REAL dashes[] = {2, 1, 3};
  ASSERT_EQ(GdipSetPenDashArray(pen, dashes, 3), Ok);
  INT count = 0;
  ASSERT_EQ(GdipGetPenDashCount(pen, &count), Ok);
  EXPECT_EQ(count, 3);
  GpDashStyle style = DashStyleSolid;
  GdipGetPenDashStyle(pen, &style);
  // Setting a dash array switches the style to custom by itself; no call here sets the style. An
  // empty array is refused below.
  EXPECT_EQ(style, DashStyleCustom);
  EXPECT_EQ(GdipSetPenDashArray(pen, dashes, 0), InvalidParameter);
  GpBrush* fill = nullptr;
  // The brush handed out is the caller's to delete, separately from the pen. Its colour must keep
  // the pen's half-transparent alpha of 0x80.
  ASSERT_EQ(GdipGetPenBrushFill(pen, &fill), Ok);
  ARGB colour = 0;
  GdipGetSolidFillColor(reinterpret_cast<GpSolidFill*>(fill), &colour);
  EXPECT_EQ(colour, 0x80112233u);
  GdipDeleteBrush(fill);
  GdipDeletePen(pen);
}

}  // namespace

namespace {

TEST_F(GdiplusStarted, BitmapGraphicsLendsADcOverItsPixels) {
  GpGraphics* g = Canvas(10, 10, 0xff000000);
  // Taken while the canvas exists but compared after it is released, so the canvas itself must add
  // nothing to this count.
  int gdi_before = win32::LiveGdiObjectCount();
  HDC dc = nullptr;
  ASSERT_EQ(GdipGetDC(g, &dc), Ok);
  // Only one DC may be out at a time. The refused call is passed the same variable, and dc is used
  // right after, so a failure must leave it untouched.
  EXPECT_EQ(GdipGetDC(g, &dc), ObjectBusy);
  RECT box{2, 2, 5, 5};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &box, white);
  DeleteObject(white);
  ASSERT_EQ(GdipReleaseDC(g, dc), Ok);
  // The filled box spans columns and rows 2 to 4, as GDI leaves out right and bottom. A GDI colour
  // carries no alpha, yet the pixel must read back as opaque.
  EXPECT_EQ(PixelAt(3, 3), 0xffffffffu);  // GDI drawing lands in the bitmap
  EXPECT_EQ(PixelAt(6, 6), 0xff000000u);
  ASSERT_EQ(GdipGetDC(g, &dc), Ok);
  ReleaseCanvas();  // deleted with the DC still out: nothing may leak
  EXPECT_EQ(win32::LiveGdiObjectCount(), gdi_before);
}

}  // namespace

namespace {

TEST_F(GdiplusStarted, WorldTransformOrders) {
  struct Case {
    // Prepend scales first and then shifts: x becomes 2x + 10, so the unit square covers columns
    // 10 and 11. Append scales the shift too: 2(x + 10) gives columns 20 and 21.
    GpMatrixOrder scale_order;
    int inked_x;  // where a unit square at the origin lands
  } cases[] = {{MatrixOrderPrepend, 10}, {MatrixOrderAppend, 20}};
  for (const Case& c : cases) {
    GpGraphics* g = Canvas(30, 10);
    GpSolidFill* black = nullptr;
    GdipCreateSolidFill(0xff000000, &black);
    GdipTranslateWorldTransform(g, 10, 0, MatrixOrderPrepend);
    GdipScaleWorldTransform(g, 2, 2, c.scale_order);
    GdipFillRectangle(g, reinterpret_cast<GpBrush*>(black), 0, 0, 1, 1);
    EXPECT_EQ(PixelAt(c.inked_x, 0), 0xff000000u) << c.scale_order;
    EXPECT_EQ(PixelAt(c.inked_x + 1, 1), 0xff000000u) << c.scale_order;
    EXPECT_EQ(PixelAt(c.inked_x + 2, 0), 0xffffffffu) << c.scale_order;
    GdipDeleteBrush(reinterpret_cast<GpBrush*>(black));
    ReleaseCanvas();
  }
  GpGraphics* g = Canvas(4, 4);
  // A scale of zero would flatten the transform to one that cannot be inverted, so it is refused.
  EXPECT_EQ(GdipScaleWorldTransform(g, 0, 1, MatrixOrderPrepend), InvalidParameter);
}

TEST_F(GdiplusStarted, FontsFromLogfontsRoundTrip) {
  GpGraphics* g = Canvas(4, 4);
  LOGFONTA wanted{};
  // A negative height asks for an em of 16 pixels, where a positive one would mean the whole cell.
  // The sign has to survive the round trip.
  wanted.lfHeight = -16;
  wanted.lfWeight = FW_BOLD;
  // The ANSI structure takes the face name as GBK bytes, two for each of these characters. The
  // copy brings no terminator and relies on the structure having been zeroed.
  std::string face = codepage::Utf8ToGbk("宋体");
  std::memcpy(wanted.lfFaceName, face.data(), face.size());
  GpFont* font = nullptr;
  ASSERT_EQ(GdipCreateFontFromLogfontA(nullptr, &wanted, &font), Ok);
  LOGFONTA back{};
  ASSERT_EQ(GdipGetLogFontA(font, g, &back), Ok);
  EXPECT_EQ(back.lfHeight, -16);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_EQ(std::string(back.lfFaceName), face);
  INT style = 0;
  GdipGetFontStyle(font, &style);
  EXPECT_EQ(style, FontStyleBold);
  GdipDeleteFont(font);
}

// Text far larger than any glyph cairo makes is laid out at a bounded size and scaled, and
// drawn as outlines: each call answers Ok, measures to scale, inks where the letter is, and
// leaves nothing behind in cairo (the leak checker watches the process).
TEST_F(GdiplusStarted, HugeTextMeasuresToScaleAndDrawsItsOutline) {
  GpGraphics* g = Canvas(200, 200);
  GpFontFamily* family = nullptr;
  ASSERT_EQ(GdipGetGenericFontFamilySansSerif(&family), Ok);
  GpSolidFill* black = nullptr;
  GdipCreateSolidFill(0xff000000, &black);
  auto* brush = reinterpret_cast<GpBrush*>(black);
  RectF anywhere{0, 0, 0, 0};
  auto font_of = [&](REAL size) {
    GpFont* font = nullptr;
    EXPECT_EQ(GdipCreateFont(family, size, FontStyleRegular, UnitPixel, &font), Ok);
    return font;
  };
  auto width_at = [&](REAL size) {
    GpFont* font = font_of(size);
    RectF bounds{};
    EXPECT_EQ(GdipMeasureString(g, u"AB", -1, font, &anywhere, nullptr, &bounds, nullptr, nullptr), Ok);
    GdipDeleteFont(font);
    return bounds.Width;
  };
  // The width at 2000 is the yardstick for the larger sizes: 8000 must measure four times as wide,
  // within one percent.
  const REAL base = width_at(2000);
  for (REAL size : {8000.0f, 30000.0f, 70000.0f, 99999.0f}) {
    SCOPED_TRACE(size);
    EXPECT_NEAR(width_at(size), base * size / 2000, base * size / 2000 * 0.01);
    GpFont* font = font_of(size);
    EXPECT_EQ(GdipDrawString(g, u"AB", -1, font, &anywhere, nullptr, brush), Ok);
    // The cmap flag makes these values characters. With realized advances only the first position
    // counts and the second letter follows from the first one's width, so the repeated point does
    // not stack them.
    const UINT16 glyphs[] = {'A', 'B'};
    const PointF at[] = {{0, 100}, {0, 100}};
    EXPECT_EQ(GdipDrawDriverString(g, glyphs, 2, font, brush, at,
                                   DriverStringOptionsCmapLookup | DriverStringOptionsRealizedAdvance, nullptr),
              Ok);
    GdipDeleteFont(font);
  }

  // An "A" of 8000 pixels under a fortieth's scale draws as one of 200 pixels does.
  GpFont* large = font_of(8000);
  GpFont* small = font_of(200);
  auto picture = [&](GpFont* font, REAL scale) {
    // The transform stays on the graphics between calls, so it is reset before the new scale is
    // set; otherwise the scales would multiply.
    GdipResetWorldTransform(g);
    GdipScaleWorldTransform(g, scale, scale, MatrixOrderPrepend);
    GdipGraphicsClear(g, 0xffffffff);
    EXPECT_EQ(GdipDrawString(g, u"A", -1, font, &anywhere, nullptr, brush), Ok);
    std::vector<ARGB> pixels;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) pixels.push_back(PixelAt(x, y) & 0xff);
    return pixels;
  };
  const std::vector<ARGB> scaled = picture(large, 1.0f / 40), reference = picture(small, 1);
  int differing = 0;
  // Counts pixels whose grey level differs by more than 0x30. Fewer than 40 of the 40000 may do
  // so, which leaves room for small differences along the edges.
  for (std::size_t i = 0; i < reference.size(); ++i) differing += std::abs(int(scaled[i]) - int(reference[i])) > 0x30;
  EXPECT_LT(differing, 40);

  // Full size: a point inside its stroke is black, one inside its empty middle white.
  auto surrounded = [&](int x, int y, bool ink) {
    // Checks the 5 by 5 block around the point in the 200 pixel reference: for ink each pixel must
    // be nearly black, for no ink none may be. The point must lie at least 2 pixels from the
    // border, which the search ranges below ensure.
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if ((reference[(y + dy) * 200 + x + dx] < 0x20) != ink) return false;
    return true;
  };
  for (bool ink : {true, false}) {
    SCOPED_TRACE(ink ? "stroke" : "between the strokes");
    int found_x = -1, found_y = -1;
    for (int y = 60; y < 190 && found_x < 0; ++y)
      for (int x = 40; x < 150 && found_x < 0; ++x)
        if (surrounded(x, y, ink) && (ink || reference[y * 200 + x - 20] < 0x20)) found_x = x, found_y = y;
    ASSERT_GE(found_x, 0);
    GdipResetWorldTransform(g);
    // One reference pixel covers 40 by 40 pixels at full size, and adding 20 picks its centre. A
    // found_x of 50 maps to 2020, so a shift of -1920 brings that spot to column 100. The reset
    // above keeps the second round from adding to the first round's shift.
    GdipTranslateWorldTransform(g, 100.0f - (found_x * 40 + 20), 100.0f - (found_y * 40 + 20), MatrixOrderPrepend);
    GdipGraphicsClear(g, 0xffffffff);
    ASSERT_EQ(GdipDrawString(g, u"A", -1, large, &anywhere, nullptr, brush), Ok);
    EXPECT_EQ(PixelAt(100, 100), ink ? 0xff000000 : 0xffffffff);
  }
  GdipDeleteFont(large);
  GdipDeleteFont(small);
  GdipDeleteBrush(brush);
  GdipDeleteFontFamily(family);
}

}  // namespace
