// Metafiles as a page or a file may hold them: loaded from a stream, their header read,
// drawn turned under a clip, mirrored, from part of the source and as a thumbnail, and
// enumerated with every record played back. Playing every enumerated record onto a
// rectangle must give the very pixels DrawImage gives there.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/gdiplus/gdiplus_flat.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

constexpr int kWidth = 64, kHeight = 40;

// Copies the input into a global memory block and wraps it in a stream. The block must be movable
// for CreateStreamOnHGlobal, and empty input still gets one byte because a zero-sized movable
// block has no memory to lock. TRUE hands the block to the stream, which frees it on its last
// Release; only when creation fails is it freed here. Null means no stream was made.
IStream* StreamOf(const std::uint8_t* data, std::size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  if (size > 0) std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK) {
    GlobalFree(block);
    return nullptr;
  }
  ULARGE_INTEGER length{};
  length.QuadPart = size;
  // GlobalAlloc may round the block up, and the stream takes its length from the block, so it is
  // cut back to the input's exact size; empty input becomes length 0 again.
  stream->SetSize(length);
  return stream;
}

// A white canvas; its pixels once the drawing is done.
class Canvas {
 public:
  // Each step runs only if the one before it gave an object, so a failure anywhere leaves
  // graphics() null, which callers test before drawing.
  Canvas() {
    GdipCreateBitmapFromScan0(kWidth, kHeight, 0, PixelFormat32bppARGB, nullptr, &bitmap_);
    if (bitmap_ != nullptr) GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(bitmap_), &graphics_);
    if (graphics_ != nullptr) GdipGraphicsClear(graphics_, 0xffffffff);
  }
  ~Canvas() {
    // The graphics draws onto the bitmap, so it goes first.
    if (graphics_ != nullptr) GdipDeleteGraphics(graphics_);
    if (bitmap_ != nullptr) GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap_));
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  GpGraphics* graphics() const { return graphics_; }

  // Copies row by row because Stride, the distance between locked rows, need not equal the 64 * 4
  // = 256 bytes of pixels in a row. The result is empty when the bitmap is missing or cannot be
  // locked.
  std::vector<std::uint32_t> Pixels() {
    std::vector<std::uint32_t> pixels;
    BitmapData locked{};
    Rect all{0, 0, kWidth, kHeight};
    if (bitmap_ == nullptr || GdipBitmapLockBits(bitmap_, &all, ImageLockModeRead, PixelFormat32bppARGB, &locked) != Ok)
      return pixels;
    pixels.resize(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(&pixels[y * kWidth], static_cast<const std::uint8_t*>(locked.Scan0) + y * locked.Stride, kWidth * 4);
    GdipBitmapUnlockBits(bitmap_, &locked);
    return pixels;
  }

 private:
  GpBitmap* bitmap_ = nullptr;
  GpGraphics* graphics_ = nullptr;
};

struct Playback {
  GpMetafile* metafile;
  int records = 0;
};

// Returning TRUE keeps the enumeration going, even after a record that failed to play.
BOOL PlayEvery(EmfPlusRecordType type, UINT flags, UINT size, const BYTE* data, VOID* closure) {
  auto* playback = static_cast<Playback*>(closure);
  ++playback->records;
  GdipPlayMetafileRecord(playback->metafile, type, flags, size, data);
  return TRUE;
}

// Statuses are ignored here: a refused drawing is acceptable, and only a crash counts.
void DrawEveryWay(GpImage* image, REAL width, REAL height) {
  Canvas turned;
  if (turned.graphics() == nullptr) return;
  GpGraphics* g = turned.graphics();
  // Set before any transform, so the clip stays an upright rectangle, x 6 to 46 and y 4 to 34,
  // while the picture turns under it.
  GdipSetClipRect(g, 6, 4, 40, 30, CombineModeReplace);
  GdipRotateWorldTransform(g, 35, MatrixOrderAppend);
  GdipTranslateWorldTransform(g, 20, -8, MatrixOrderAppend);
  GdipDrawImageRect(g, image, 0, 0, kWidth, kHeight);
  GdipResetWorldTransform(g);
  GdipResetClip(g);
  // Mirrored: the picture read right to left.
  GdipScaleWorldTransform(g, -1, 1, MatrixOrderAppend);
  // Appended after the flip, this maps x to 64 - x: the left edge lands at 64 and the right edge
  // at 0, back on the canvas.
  GdipTranslateWorldTransform(g, kWidth, 0, MatrixOrderAppend);
  GdipDrawImageRect(g, image, 0, 0, kWidth, kHeight);
  GdipResetWorldTransform(g);
  // Part of the source, in pixels and in points.
  GdipDrawImageRectRect(g, image, 3, 5, 30, 20, width / 4, height / 3, width / 2, height / 2, UnitPixel, nullptr,
                        nullptr, nullptr);
  GdipDrawImageRectRect(g, image, 30, 2, 30, 30, 0, 0, 20, 10, UnitPoint, nullptr, nullptr, nullptr);
  GdipDrawImage(g, image, 1, 1);
  GpImage* thumbnail = nullptr;
  if (GdipGetImageThumbnail(image, 16, 12, &thumbnail, nullptr, nullptr) == Ok) {
    GdipDrawImage(g, thumbnail, 40, 20);
    GdipDisposeImage(thumbnail);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A static initialiser runs once per process, so later inputs reuse the started library or all
  // return early if it failed.
  static const bool started = [] {
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    return GdiplusStartup(&token, &input, nullptr) == Ok;  // for the whole run
  }();
  if (!started) return 0;
  IStream* stream = StreamOf(data, size);
  if (stream == nullptr) return 0;
  MetafileHeader from_stream{};
  GdipGetMetafileHeaderFromStream(stream, &from_stream);
  // Loading has to begin at the first byte, wherever the header read left the position.
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  GpImage* image = nullptr;
  const Status loaded = GdipLoadImageFromStream(stream, &image);
  stream->Release();
  if (loaded != Ok || image == nullptr) return 0;

  auto* metafile = reinterpret_cast<GpMetafile*>(image);
  MetafileHeader header{};
  GdipGetMetafileHeaderFromMetafile(metafile, &header);
  UINT width = 0, height = 0;
  GdipGetImageWidth(image, &width);
  GdipGetImageHeight(image, &height);
  DrawEveryWay(image, static_cast<REAL>(width), static_cast<REAL>(height));

  // Spans x 2 to 59 and y 3 to 36, inside the 64 by 40 canvas, so the comparison also covers the
  // white margin around it.
  const RectF onto{2, 3, 57, 33};
  Canvas drawn, played;
  if (drawn.graphics() != nullptr && played.graphics() != nullptr) {
    GdipDrawImageRect(drawn.graphics(), image, onto.X, onto.Y, onto.Width, onto.Height);
    Playback playback{metafile};
    const Status enumerated =
        GdipEnumerateMetafileDestRect(played.graphics(), metafile, onto, PlayEvery, &playback, nullptr);
    fuzz::Require(enumerated == Ok, "a loaded metafile enumerates");
    fuzz::Require(drawn.Pixels() == played.Pixels(), "playing every record draws what DrawImage draws");
  }
  GdipDisposeImage(image);
  return 0;
}
