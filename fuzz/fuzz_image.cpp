// Pictures as a site may serve them: decoded through Image.LoadFromBytes as the frame and
// the landline canvas load them, then drawn scaled, every frame of them.
#include <cstdint>
#include <string>

#include "gdiplus/gdiplus_module.h"
#include "gdiplus/image.h"
#include "platform/gdiplus/gdiplus_flat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The static initialiser runs once per process, so GDI+ is set up before the first Image and not
  // again for later inputs.
  static const bool started = [] {
    InitGdiplusModule();
    return true;
  }();
  (void)started;
  Image image;
  if (!image.LoadFromBytes(ByteSet(data, data + size))) return 0;
  image.GetWidth();
  image.GetHeight();
  image.GetPixelFormat();
  List<Text> dimensions;
  image.GetFrameDimensions(dimensions);
  // The list counts from 1, so this asks about the first dimension. A picture that reports none is
  // drawn as a single frame.
  const std::uint32_t frames = dimensions.IsEmpty() ? 1 : image.GetFrameCount(dimensions[1]);

  using namespace Gdiplus;
  using namespace Gdiplus::DllExports;
  GpBitmap* canvas = nullptr;
  // With no pixel buffer passed in, GDI+ allocates the canvas memory itself and the stride of 0 is
  // ignored.
  if (GdipCreateBitmapFromScan0(48, 32, 0, PixelFormat32bppARGB, nullptr, &canvas) != Ok) return 0;
  GpGraphics* graphics = nullptr;
  if (GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(canvas), &graphics) == Ok) {
    // At most four frames are drawn, which bounds the time spent on a picture that claims a huge
    // count.
    for (std::uint32_t frame = 0; frame < frames && frame < 4; ++frame) {
      if (!dimensions.IsEmpty()) image.SelectActiveFrame(dimensions[1], frame);
      GdipDrawImageRectI(graphics, static_cast<GpImage*>(image.GetNativeHandle()), 0, 0, 48, 32);
      // This target spans x -5 to 2 and y 3 to 93, so it crosses the left and bottom edges of the
      // canvas.
      GdipDrawImageRectI(graphics, static_cast<GpImage*>(image.GetNativeHandle()), -5, 3, 7, 90);
    }
    Image thumbnail;
    image.GetThumbnail(9, 9, thumbnail);
    GdipDeleteGraphics(graphics);
  }
  GdipDisposeImage(reinterpret_cast<GpImage*>(canvas));
  return 0;
}
