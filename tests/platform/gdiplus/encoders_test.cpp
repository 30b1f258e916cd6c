/*
 * Saves bitmaps through the flat GDI+ API, loads them back and compares pixels, formats and page
 * counts; other tests read and write the same pixels directly, through locks or by drawing. The
 * fixture starts GDI+ for each test and finds encoders by MIME type. Most round trips go through
 * one helper, which keeps its streams until the test ends because a loaded image may still need
 * them. Each test disposes of its own images, and the fixture compares the number of live objects
 * at the end. Many expected values depend on straight alpha being stored as it is, not
 * premultiplied.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdiplus/gdiplus_flat.h"
#include "tests/platform/gdiplus/encoder_lookup.h"
#include "tests/platform/gdiplus/image_fixtures.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

class Encoders : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiplusStartupInput input;
    GdiplusStartup(&token_, &input, nullptr);
    // Counted after startup, so that objects which startup itself may create do not look like
    // leaks.
    before_ = gdiplus::LiveGdiplusObjectCount();
  }
  void TearDown() override {
    // The streams go only now, after the test body has disposed of the images loaded from them.
    // The count is compared before shutdown, while GDI+ is still running.
    for (IStream* stream : streams_) stream->Release();
    EXPECT_EQ(gdiplus::LiveGdiplusObjectCount(), before_);
    GdiplusShutdown(token_);
  }
  static CLSID ClsidFor(const char16_t* mime) { return fixtures::EncoderFor(mime); }
  static IStream* NewStream() {
    IStream* stream = nullptr;
    // TRUE hands the memory to the stream, which frees it on its last release.
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    return stream;
  }
  static GpImage* Reload(IStream* stream) {
    // After a write or a save the position is at the end of the data, so loading has to begin with
    // a rewind.
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    GpImage* image = nullptr;
    EXPECT_EQ(GdipLoadImageFromStream(stream, &image), Ok);
    return image;
  }
  GpImage* Picture() {
    fixtures::Bytes png = fixtures::Png(16, 8);
    IStream* stream = NewStream();
    ULONG written = 0;
    stream->Write(png.data(), static_cast<ULONG>(png.size()), &written);
    GpImage* image = Reload(stream);
    // The caller's reference goes at once; the returned image has to work without it.
    stream->Release();
    return image;
  }
  // `image` saved as `mime` and loaded again, or `image` itself for no mime; the stream
  // lives until the test ends.
  GpImage* Through(GpImage* image, const char16_t* mime) {
    // The very same pointer comes back here, so a caller must compare before disposing of both.
    if (mime == nullptr) return image;
    CLSID clsid = ClsidFor(mime);
    IStream* stream = NewStream();
    streams_.push_back(stream);
    // An ASSERT cannot be used in a function that returns a value, so a failed save is recorded
    // and the reload still runs.
    EXPECT_EQ(GdipSaveImageToStream(image, stream, &clsid, nullptr), Ok);
    return Reload(stream);
  }
  ULONG_PTR token_ = 0;
  int before_ = 0;
  std::vector<IStream*> streams_;
};

TEST_F(Encoders, EverySingleFormatRoundTrips) {
  struct Case {
    const char16_t* mime;
    const GUID* format;
  } cases[] = {{u"image/png", &ImageFormatPNG}, {u"image/jpeg", &ImageFormatJPEG}, {u"image/bmp", &ImageFormatBMP},
               {u"image/gif", &ImageFormatGIF}, {u"image/tiff", &ImageFormatTIFF}};
  GpImage* picture = Picture();
  for (const Case& c : cases) {
    CLSID clsid = ClsidFor(c.mime);
    IStream* stream = NewStream();
    ASSERT_EQ(GdipSaveImageToStream(picture, stream, &clsid, nullptr), Ok);
    GpImage* back = Reload(stream);
    ASSERT_NE(back, nullptr);
    UINT width = 0;
    GUID format{};
    GdipGetImageWidth(back, &width);
    GdipGetImageRawFormat(back, &format);
    EXPECT_EQ(width, 16u);
    EXPECT_TRUE(format == *c.format);
    ARGB corner = 0;
    GdipBitmapGetPixel(reinterpret_cast<GpBitmap*>(back), 1, 1, &corner);
    // JPEG is lossy, so the check asks for a strong red rather than for exactly 255.
    EXPECT_GT((corner >> 16) & 0xff, 200u);  // red survives every encoding
    GdipDisposeImage(back);
    stream->Release();
  }
  // EncoderFor gives this same empty CLSID when nothing matches, so saving with a type that has no
  // encoder must fail rather than choose a format.
  CLSID unknown{};
  IStream* stream = NewStream();
  EXPECT_NE(GdipSaveImageToStream(picture, stream, &unknown, nullptr), Ok);
  stream->Release();
  GdipDisposeImage(picture);
}

// A width x height bitmap whose pixel i has colour(i).
GpBitmap* BitmapOfColours(int width, int height, ARGB (*colour)(int)) {
  GpBitmap* bitmap = nullptr;
  // With no pixel memory passed in, the bitmap allocates its own, and the stride of 0 is not used.
  EXPECT_EQ(GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
  // Pixels are numbered along the rows, the order in which AllPixels reads them, so index i means
  // the same pixel in both.
  for (int i = 0; i < width * height; ++i) GdipBitmapSetPixel(bitmap, i % width, i / width, colour(i));
  return bitmap;
}

std::vector<ARGB> AllPixels(GpImage* image) {
  UINT width = 0, height = 0;
  GdipGetImageWidth(image, &width);
  GdipGetImageHeight(image, &height);
  std::vector<ARGB> pixels;
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x) {
      ARGB colour = 0;
      GdipBitmapGetPixel(reinterpret_cast<GpBitmap*>(image), static_cast<INT>(x), static_cast<INT>(y), &colour);
      pixels.push_back(colour);
    }
  return pixels;
}

// Colours off any regular cube, each channel its own odd step.
ARGB Odd(int i) { return 0xff000000u | (i * 37 + 11) % 256 << 16 | (i * 101 + 3) % 256 << 8 | (i * 29 + 200) % 256; }

TEST_F(Encoders, GifsOfAtMost256ColoursKeepEveryPixel) {
  // Odd gives 256 different colours for 0 to 255, since its red step of 37 is odd and visits each
  // value modulo 256 once. In the transparent case pixel 100 is clear and pixel 255 repeats
  // Odd(0), which leaves a palette entry for transparency.
  struct Case {
    const char* name;
    int width, height;
    ARGB (*colour)(int);
  } cases[] = {
      {"16 colours", 8, 4, [](int i) { return Odd(i % 16); }},
      {"32 colours", 16, 8, [](int i) { return Odd(i % 32); }},
      {"256 colours", 16, 16, Odd},
      {"255 colours and transparent", 16, 16, [](int i) { return i == 100 ? 0u : Odd(i % 255); }},
      {"one colour", 3, 3, [](int) { return 0xff123456u; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GpImage* image = reinterpret_cast<GpImage*>(BitmapOfColours(c.width, c.height, c.colour));
    const std::vector<ARGB> exact = AllPixels(image);
    GpImage* once = Through(image, u"image/gif");
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(AllPixels(once), exact);
    // The second save starts from an image loaded from a GIF, so a palette that has already been
    // built must survive being encoded again.
    GpImage* twice = Through(once, u"image/gif");  // a GIF saved as GIF again
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(AllPixels(twice), exact);
    GdipDisposeImage(twice);
    GdipDisposeImage(once);
    GdipDisposeImage(image);
  }
}

// More colours than a GIF holds: each pixel comes back close to its own colour, far closer
// than a fixed colour cube brings it, and transparent pixels stay transparent.
TEST_F(Encoders, GifsOfManyColoursAreQuantisedClosely) {
  // The 62 opaque columns by 64 rows give 3968 different colours. The return type is spelled out
  // because the two returns, an int and an unsigned value, would not deduce to one type.
  GpImage* image = reinterpret_cast<GpImage*>(BitmapOfColours(64, 64, [](int i) -> ARGB {
    if (i % 64 < 2) return 0;  // a transparent band down the left edge
    return 0xff000000u | (i % 64) * 4 << 16 | (i / 64) * 4 << 8 | 0x64;
  }));
  const std::vector<ARGB> exact = AllPixels(image);
  GpImage* back = Through(image, u"image/gif");
  ASSERT_NE(back, nullptr);
  const std::vector<ARGB> got = AllPixels(back);
  ASSERT_EQ(got.size(), exact.size());
  long total_error = 0;
  int worst = 0, channels = 0;
  for (std::size_t i = 0; i < exact.size(); ++i) {
    // For clear pixels only the alpha is compared, and they are left out of the error sums, which
    // would otherwise mix in colours nobody sees.
    if (exact[i] == 0) {
      EXPECT_EQ(got[i] >> 24, 0u) << "pixel " << i;
      continue;
    }
    EXPECT_EQ(got[i] >> 24, 0xffu) << "pixel " << i;
    for (int shift : {0, 8, 16}) {
      // Both channels become int before the subtraction; unsigned values would wrap round when the
      // result is darker than the original.
      int error = std::abs(static_cast<int>((got[i] >> shift) & 0xff) - static_cast<int>((exact[i] >> shift) & 0xff));
      total_error += error, worst = std::max(worst, error), ++channels;
    }
  }
  // The mean is taken over three channels of each opaque pixel, 11904 values. A cube with six
  // levels has steps of 51, which is why it can be off by up to 25.
  EXPECT_LT(static_cast<double>(total_error) / channels, 3.5);  // a 6 x 6 x 6 cube: about 9
  EXPECT_LE(worst, 16);  // the cube: 25
  GdipDisposeImage(back);
  GdipDisposeImage(image);
}

TEST_F(Encoders, MultiPageTiffThroughSaveAdd) {
  GpImage* picture = Picture();
  CLSID tiff = ClsidFor(u"image/tiff");
  IStream* stream = NewStream();
  ULONG flag = EncoderValueMultiFrame;
  // The parameter holds the address of flag, not its value, so assigning to flag below changes
  // what the next call is told without rebuilding the structure.
  EncoderParameters parameters{1, {{EncoderSaveFlag, 1, EncoderParameterValueTypeLong, &flag}}};
  ASSERT_EQ(GdipSaveImageToStream(picture, stream, &tiff, &parameters), Ok);
  flag = EncoderValueFrameDimensionPage;
  // The picture is added to itself, so the second page has the same content as the first.
  ASSERT_EQ(GdipSaveAddImage(picture, picture, &parameters), Ok);
  flag = EncoderValueFlush;
  ASSERT_EQ(GdipSaveAdd(picture, &parameters), Ok);
  EXPECT_EQ(GdipSaveAdd(picture, &parameters), WrongState);  // nothing pending any more
  // Loaded only after the flush, which completes the file.
  GpImage* back = Reload(stream);
  UINT pages = 0;
  GdipImageGetFrameCount(back, &FrameDimensionPage, &pages);
  EXPECT_EQ(pages, 2u);
  GdipDisposeImage(back);
  stream->Release();
  GdipDisposeImage(picture);
}

TEST_F(Encoders, JpegOffersQuality) {
  GpImage* picture = Picture();
  CLSID jpeg = ClsidFor(u"image/jpeg");
  UINT size = 0;
  // The size is asked for first because the list and the values it points to are returned in one
  // block of exactly that many bytes.
  ASSERT_EQ(GdipGetEncoderParameterListSize(picture, &jpeg, &size), Ok);
  std::vector<std::uint8_t> buffer(size);
  auto* list = reinterpret_cast<EncoderParameters*>(buffer.data());
  ASSERT_EQ(GdipGetEncoderParameterList(picture, &jpeg, size, list), Ok);
  ASSERT_EQ(list->Count, 1u);
  EXPECT_TRUE(list->Parameter[0].Guid == EncoderQuality);
  CLSID png = ClsidFor(u"image/png");
  // PNG has no parameters to list, which is reported as a status of its own and not as an empty
  // list.
  EXPECT_EQ(GdipGetEncoderParameterListSize(picture, &png, &size), NotImplemented);
  GdipDisposeImage(picture);
}

}  // namespace

namespace {

// Colours premultiplying would change: translucent ones, and colour under no alpha at all.
const ARGB kStraightColours[] = {0x03102030u, 0x10abcdefu, 0x80ff0000u, 0x00123456u, 0xfe010203u, 0xff123456u};
constexpr int kColourCount = sizeof kStraightColours / sizeof kStraightColours[0];

GpBitmap* BitmapOf(PixelFormat format) {
  GpBitmap* bitmap = nullptr;
  EXPECT_EQ(GdipCreateBitmapFromScan0(kColourCount, 2, 0, format, nullptr, &bitmap), Ok);
  // Only row 1 is filled; row 0 stays as created, which leaves a blank pixel for the lock test
  // that writes to row 0.
  for (int i = 0; i < kColourCount; ++i) GdipBitmapSetPixel(bitmap, i, 1, kStraightColours[i]);
  return bitmap;
}

std::vector<ARGB> Row(GpImage* image, int y) {
  std::vector<ARGB> row(kColourCount);
  for (int i = 0; i < kColourCount; ++i) GdipBitmapGetPixel(reinterpret_cast<GpBitmap*>(image), i, y, &row[i]);
  return row;
}

TEST_F(Encoders, StraightAlphaRoundTripsExactly) {
  const std::vector<ARGB> exact(kStraightColours, kStraightColours + kColourCount);
  struct Case {
    const char* name;
    const char16_t* mime;  // null: read back without saving
  } cases[] = {{"set then get", nullptr}, {"through PNG", u"image/png"}, {"through TIFF", u"image/tiff"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GpImage* image = reinterpret_cast<GpImage*>(BitmapOf(PixelFormat32bppARGB));
    GpImage* back = Through(image, c.mime);
    ASSERT_NE(back, nullptr);
    PixelFormat format = 0;
    GdipGetImagePixelFormat(back, &format);
    EXPECT_EQ(format, PixelFormat32bppARGB);
    EXPECT_EQ(Row(back, 1), exact);
    // Without a MIME type back is the image itself, and disposing of both would free it twice.
    if (back != image) GdipDisposeImage(back);
    GdipDisposeImage(image);
  }
}

TEST_F(Encoders, ScanZeroRotationAndClonesKeepStraightPixels) {
  const std::vector<ARGB> exact(kStraightColours, kStraightColours + kColourCount);
  // Two equal rows of six pixels, each 24 bytes long, which is the stride passed below. A bitmap
  // made over the caller's memory goes on using it, so the vector must outlive the image.
  std::vector<ARGB> scan(exact);
  scan.insert(scan.end(), exact.begin(), exact.end());
  GpBitmap* made = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(kColourCount, 2, kColourCount * 4, PixelFormat32bppARGB,
                                      reinterpret_cast<BYTE*>(scan.data()), &made),
            Ok);
  GpImage* image = reinterpret_cast<GpImage*>(made);
  EXPECT_EQ(Row(image, 0), exact);
  GpImage* clone = nullptr;
  ASSERT_EQ(GdipCloneImage(image, &clone), Ok);
  EXPECT_EQ(Row(clone, 1), exact);
  ASSERT_EQ(GdipImageRotateFlip(clone, RotateNoneFlipY), Ok);  // rows swap places
  EXPECT_EQ(Row(clone, 0), exact);
  GdipDisposeImage(clone);
  GdipDisposeImage(image);
}

TEST_F(Encoders, PremultipliedBitmapsAndDrawingUsePremultipliedPixels) {
  // PARGB keeps only what premultiplied storage can hold.
  GpBitmap* premultiplied = BitmapOf(PixelFormat32bppPARGB);
  ARGB got = 0;
  GdipBitmapGetPixel(premultiplied, 0, 1, &got);
  // At alpha 3 the channels 0x10, 0x20 and 0x30 premultiply to 0.19, 0.38 and 0.56, stored as 0, 0
  // and 1. Reading back turns the 1 into 255 / 3 = 85, which is 0x55.
  EXPECT_EQ(got, 0x03000055u);
  GdipDisposeImage(reinterpret_cast<GpImage*>(premultiplied));

  // Drawing on a straight bitmap replaces what was set; drawing from it blends its colours.
  GpBitmap* straight = BitmapOf(PixelFormat32bppARGB);
  GpGraphics* g = nullptr;
  ASSERT_EQ(GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(straight), &g), Ok);
  GpSolidFill* blue = nullptr;
  GdipCreateSolidFill(0xff0000ffu, &blue);
  GdipFillRectangleI(g, reinterpret_cast<GpBrush*>(blue), 0, 1, 1, 1);
  GdipDeleteBrush(reinterpret_cast<GpBrush*>(blue));
  GdipDeleteGraphics(g);
  GdipBitmapGetPixel(straight, 0, 1, &got);
  EXPECT_EQ(got, 0xff0000ffu);
  // Pixel 2 lies outside the filled rectangle and must keep its straight value although the bitmap
  // has been drawn on.
  GdipBitmapGetPixel(straight, 2, 1, &got);
  EXPECT_EQ(got, 0x80ff0000u);

  GpBitmap* canvas = nullptr;
  GdipCreateBitmapFromScan0(8, 8, 0, PixelFormat32bppARGB, nullptr, &canvas);
  GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(canvas), &g);
  GdipGraphicsClear(g, 0xffffffffu);
  // Takes the single pixel at 2, 1 of the source to the canvas corner, with no scaling.
  GdipDrawImageRectRectI(g, reinterpret_cast<GpImage*>(straight), 0, 0, 1, 1, 2, 1, 1, 1, UnitPixel, nullptr,
                         nullptr, nullptr);  // the half-transparent red over white
  GdipDeleteGraphics(g);
  GdipBitmapGetPixel(canvas, 0, 0, &got);
  // Alpha 0x80 is 128, so white contributes 255 - 128 = 127 to green, and the tolerance of 2
  // allows for rounding in the blend. Red gets 128 + 127 = 255, hence 0xffff for alpha and red
  // together.
  EXPECT_NEAR(static_cast<int>((got >> 8) & 0xff), 127, 2);
  EXPECT_EQ(got >> 16, 0xffffu);
  GdipDisposeImage(reinterpret_cast<GpImage*>(canvas));
  GdipDisposeImage(reinterpret_cast<GpImage*>(straight));
}

// A premultiplied pixel of alpha 6: its straight channels are 1, 2 and 3 times 255 / 6
// (42.5, 85, 127.5), each rounded to the nearest wherever premultiplied pixels are read back.
TEST_F(Encoders, LowAlphaPremultipliedPixelsRoundToTheNearestStraightColour) {
  // Both halves round up: 42.5 becomes 43, which is 0x2b, and 127.5 becomes 128, which is 0x80.
  // Cutting them off would give 0x2a and 0x7f.
  constexpr ARGB kPremultiplied = 0x06010203u, kStraight = 0x062b5580u;
  ARGB scan[2] = {kPremultiplied, kPremultiplied};
  struct Case {
    const char* name;
    const char16_t* mime;  // null: read without saving
  } cases[] = {{"get pixel", nullptr}, {"saved as PNG", u"image/png"}, {"saved as TIFF", u"image/tiff"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GpBitmap* bitmap = nullptr;
    // The stride of 8 is two pixels of four bytes. The bitmap reads the scan array in place, so
    // the array is declared outside the loop and outlives it.
    ASSERT_EQ(GdipCreateBitmapFromScan0(2, 1, 8, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(scan), &bitmap), Ok);
    GpImage* image = reinterpret_cast<GpImage*>(bitmap);
    GpImage* back = Through(image, c.mime);
    ASSERT_NE(back, nullptr);
    ARGB got = 0;
    GdipBitmapGetPixel(reinterpret_cast<GpBitmap*>(back), 1, 0, &got);
    EXPECT_EQ(got, kStraight);
    if (back != image) GdipDisposeImage(back);
    GdipDisposeImage(image);
  }
  // Premultiplied bytes written through a lock become the same straight colour.
  GpBitmap* straight = BitmapOf(PixelFormat32bppARGB);
  GpRect first{0, 0, 1, 1};
  BitmapData data{};
  ASSERT_EQ(GdipBitmapLockBits(straight, &first, ImageLockModeWrite, PixelFormat32bppPARGB, &data), Ok);
  *static_cast<ARGB*>(data.Scan0) = kPremultiplied;
  // The conversion to straight colour happens on unlock, so the pixel is read only afterwards.
  ASSERT_EQ(GdipBitmapUnlockBits(straight, &data), Ok);
  ARGB got = 0;
  GdipBitmapGetPixel(straight, 0, 0, &got);
  EXPECT_EQ(got, kStraight);
  GdipDisposeImage(reinterpret_cast<GpImage*>(straight));
}

}  // namespace

namespace {

TEST_F(Encoders, LockedBitsGiveAndTakeExactStraightPixels) {
  const std::vector<ARGB> exact(kStraightColours, kStraightColours + kColourCount);
  GpBitmap* bitmap = BitmapOf(PixelFormat32bppARGB);
  GpRect row{0, 1, kColourCount, 1};
  BitmapData data{};
  // Reading fills the lent buffer with the current pixels, and writing makes the unlock copy it
  // back, so the five pixels left alone keep their values.
  ASSERT_EQ(GdipBitmapLockBits(bitmap, &row, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data), Ok);
  BitmapData again{};
  // Only one lock may be held on a bitmap at a time; the refused second one leaves the first in
  // force.
  EXPECT_EQ(GdipBitmapLockBits(bitmap, &row, ImageLockModeRead, PixelFormat32bppARGB, &again), WrongState);
  const auto* pixels = static_cast<const ARGB*>(data.Scan0);
  EXPECT_EQ(std::vector<ARGB>(pixels, pixels + kColourCount), exact);
  static_cast<ARGB*>(data.Scan0)[0] = 0x01020304u;  // written back on unlock, exactly
  ASSERT_EQ(GdipBitmapUnlockBits(bitmap, &data), Ok);
  EXPECT_EQ(GdipBitmapUnlockBits(bitmap, &data), WrongState);
  ARGB got = 0;
  GdipBitmapGetPixel(bitmap, 0, 1, &got);
  EXPECT_EQ(got, 0x01020304u);

  // Other layouts, and areas or formats that cannot be lent.
  struct Case {
    const char* name;
    GpRect area;
    PixelFormat format;
    Status status;
    std::uint32_t first;  // the first pixel's bytes, little-endian
  } cases[] = {
      {"premultiplied", {2, 1, 1, 1}, PixelFormat32bppPARGB, Ok, 0x80800000u},
      {"no alpha", {2, 1, 1, 1}, PixelFormat32bppRGB, Ok, 0xffff0000u},
      {"24 bits", {5, 1, 1, 1}, PixelFormat24bppRGB, Ok, 0x00123456u},
      {"past the right edge", {kColourCount - 1, 0, 2, 1}, PixelFormat32bppARGB, InvalidParameter, 0},
      {"empty", {0, 0, 0, 1}, PixelFormat32bppARGB, InvalidParameter, 0},
      {"indexed", {0, 0, 1, 1}, PixelFormat8bppIndexed, InvalidParameter, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapData lent{};
    ASSERT_EQ(GdipBitmapLockBits(bitmap, &c.area, ImageLockModeRead, c.format, &lent), c.status);
    // A refused lock lends nothing, so there is nothing to read or unlock.
    if (c.status != Ok) continue;
    std::uint32_t first = 0;
    // A 24-bit pixel has only three bytes, and the fourth byte of first stays 0 from its initial
    // value, which the expected 0x00123456 counts on.
    std::memcpy(&first, lent.Scan0, c.format == PixelFormat24bppRGB ? 3 : 4);
    EXPECT_EQ(first, c.first);
    // Each lock is given back before the next case, which would otherwise get WrongState.
    EXPECT_EQ(GdipBitmapUnlockBits(bitmap, &lent), Ok);
  }
  GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
}

}  // namespace
