#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdiplus/gdiplus_flat.h"
#include "tests/platform/gdiplus/image_fixtures.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

class Encoders : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiplusStartupInput input;
    GdiplusStartup(&token_, &input, nullptr);
    before_ = gdiplus::LiveGdiplusObjectCount();
  }
  void TearDown() override {
    EXPECT_EQ(gdiplus::LiveGdiplusObjectCount(), before_);
    GdiplusShutdown(token_);
  }
  static CLSID ClsidFor(const char16_t* mime) {
    UINT count = 0, size = 0;
    GdipGetImageEncodersSize(&count, &size);
    std::vector<std::uint8_t> buffer(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    GdipGetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i)
      if (std::u16string(codecs[i].MimeType) == mime) return codecs[i].Clsid;
    return CLSID{};
  }
  static IStream* NewStream() {
    IStream* stream = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    return stream;
  }
  static GpImage* Reload(IStream* stream) {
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
    stream->Release();
    return image;
  }
  ULONG_PTR token_ = 0;
  int before_ = 0;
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
    EXPECT_GT((corner >> 16) & 0xff, 200u);  // red survives every encoding
    GdipDisposeImage(back);
    stream->Release();
  }
  CLSID unknown{};
  IStream* stream = NewStream();
  EXPECT_NE(GdipSaveImageToStream(picture, stream, &unknown, nullptr), Ok);
  stream->Release();
  GdipDisposeImage(picture);
}

TEST_F(Encoders, MultiPageTiffThroughSaveAdd) {
  GpImage* picture = Picture();
  CLSID tiff = ClsidFor(u"image/tiff");
  IStream* stream = NewStream();
  ULONG flag = EncoderValueMultiFrame;
  EncoderParameters parameters{1, {{EncoderSaveFlag, 1, EncoderParameterValueTypeLong, &flag}}};
  ASSERT_EQ(GdipSaveImageToStream(picture, stream, &tiff, &parameters), Ok);
  flag = EncoderValueFrameDimensionPage;
  ASSERT_EQ(GdipSaveAddImage(picture, picture, &parameters), Ok);
  flag = EncoderValueFlush;
  ASSERT_EQ(GdipSaveAdd(picture, &parameters), Ok);
  EXPECT_EQ(GdipSaveAdd(picture, &parameters), WrongState);  // nothing pending any more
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
  ASSERT_EQ(GdipGetEncoderParameterListSize(picture, &jpeg, &size), Ok);
  std::vector<std::uint8_t> buffer(size);
  auto* list = reinterpret_cast<EncoderParameters*>(buffer.data());
  ASSERT_EQ(GdipGetEncoderParameterList(picture, &jpeg, size, list), Ok);
  ASSERT_EQ(list->Count, 1u);
  EXPECT_TRUE(list->Parameter[0].Guid == EncoderQuality);
  CLSID png = ClsidFor(u"image/png");
  EXPECT_EQ(GdipGetEncoderParameterListSize(picture, &png, &size), NotImplemented);
  GdipDisposeImage(picture);
}

}  // namespace
