// GIF through giflib, record by record, so that every frame's size is checked
// before anything is allocated for it. Frames are composed onto the logical screen.
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "platform/gdiplus/decode_internal.h"

namespace gdiplus_decode {
namespace {

// Decodes a GIF from memory into one full-screen surface per frame. giflib pulls its bytes through
// ReadFromMemory, while DecodeGif walks the records: extensions update a FrameControl, and the
// next image consumes it. Each image's indices are painted onto a canvas that persists between
// frames, the canvas is copied to a surface, and only then is the frame's disposal applied. The
// canvas holds unpremultiplied colours, which are premultiplied during the copy to the surface.
int ReadFromMemory(GifFileType* gif, GifByteType* dest, int length) {
  auto* source = static_cast<MemorySource*>(gif->UserData);
  std::size_t left = source->size - source->at;
  std::size_t count = length < 0 ? 0 : static_cast<std::size_t>(length);
  // A request past the end gets what is left, and the short count tells giflib that the data has
  // run out.
  if (count > left) count = left;
  std::memcpy(dest, source->data + source->at, count);
  source->at += count;
  return static_cast<int>(count);
}

// Closes the giflib handle on every way out of DecodeGif, including the early returns.
struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

// What the graphic control extension says about the next frame.
struct FrameControl {
  int delay = 0;
  int transparent = NO_TRANSPARENT_COLOR;
  int disposal = DISPOSAL_UNSPECIFIED;
};

// Appends the lowest byte first, whatever the host's byte order.
void AppendU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reads one extension with all its sub-blocks, even of kinds it ignores, so the next record starts
// at the right place. In each block, byte 0 is the length and the data starts at byte 1.
bool ReadExtension(GifFileType* gif, FrameControl& control, int& loop_count) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  bool netscape = false;
  bool first = true;
  while (block != nullptr) {
    if (code == GRAPHICS_EXT_FUNC_CODE && first && block[0] >= 4) {
      GraphicsControlBlock gcb;
      if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
        control.delay = gcb.DelayTime;
        control.transparent = gcb.TransparentColor;
        control.disposal = gcb.DisposalMode;
      }
    } else if (code == APPLICATION_EXT_FUNC_CODE && first) {
      // The first block only names the application. The loop count comes in a later block, so the
      // match is remembered.
      netscape = block[0] >= 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
    } else if (netscape && block[0] >= 3 && block[1] == 1) {
      // The count is stored low byte first: 05 00 means 5.
      loop_count = block[2] | (block[3] << 8);
    }
    first = false;
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// Reads one image's indices (in display order, de-interlaced).
bool ReadIndices(GifFileType* gif, std::vector<GifByteType>& indices) {
  const GifImageDesc& desc = gif->Image;
  int width = desc.Width, height = desc.Height;
  indices.assign(static_cast<std::size_t>(width) * height, 0);
  if (!desc.Interlace) {
    for (int y = 0; y < height; ++y)
      if (DGifGetLine(gif, indices.data() + static_cast<std::size_t>(y) * width, width) == GIF_ERROR)
        return false;
    return true;
  }
  // Interlaced rows arrive in four passes. For a height of 10 they are 0 8, then 4, then 2 6, then
  // 1 3 5 7 9, and each is written straight to its final place.
  static const int kStart[] = {0, 4, 2, 1};
  static const int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass])
      if (DGifGetLine(gif, indices.data() + static_cast<std::size_t>(y) * width, width) == GIF_ERROR)
        return false;
  return true;
}

// A missing colour map gives an empty palette, which makes ComposeFrame paint nothing.
std::vector<std::uint32_t> PaletteOf(const ColorMapObject* map) {
  std::vector<std::uint32_t> palette;
  if (map == nullptr) return palette;
  for (int i = 0; i < map->ColorCount; ++i) {
    const GifColorType& c = map->Colors[i];
    palette.push_back(0xff000000u | (c.Red << 16) | (c.Green << 8) | c.Blue);
  }
  return palette;
}

// Paints the frame's opaque pixels onto the canvas, clipped to the screen.
void ComposeFrame(std::vector<std::uint32_t>& canvas, int screen_w, int screen_h, const GifImageDesc& desc,
                  const std::vector<GifByteType>& indices, const std::vector<std::uint32_t>& palette,
                  int transparent) {
  for (int y = 0; y < desc.Height; ++y) {
    int canvas_y = desc.Top + y;
    // Frames may extend beyond the screen, so every row and column is tested before the canvas is
    // written.
    if (canvas_y < 0 || canvas_y >= screen_h) continue;
    for (int x = 0; x < desc.Width; ++x) {
      int canvas_x = desc.Left + x;
      if (canvas_x < 0 || canvas_x >= screen_w) continue;
      int index = indices[static_cast<std::size_t>(y) * desc.Width + x];
      // Skipped pixels keep what earlier frames drew. An index beyond the palette is treated like
      // a transparent one.
      if (index == transparent || index >= static_cast<int>(palette.size())) continue;
      canvas[static_cast<std::size_t>(canvas_y) * screen_w + canvas_x] = palette[index];
    }
  }
}

// Resets the frame's rectangle to fully transparent, not to the file's background colour.
void ClearRect(std::vector<std::uint32_t>& canvas, int screen_w, int screen_h, const GifImageDesc& desc) {
  for (int y = desc.Top; y < desc.Top + desc.Height && y < screen_h; ++y)
    for (int x = desc.Left; x < desc.Left + desc.Width && x < screen_w; ++x)
      if (x >= 0 && y >= 0) canvas[static_cast<std::size_t>(y) * screen_w + x] = 0;
}

// Makes an independent copy, so later frames can go on changing the canvas. Returns null if no
// surface could be created.
cairo_surface_t* SurfaceFromCanvas(const std::vector<std::uint32_t>& canvas, int width, int height) {
  cairo_surface_t* surface = NewFrameSurface(width, height);
  if (surface == nullptr) return nullptr;
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = SurfaceRow(surface, y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = canvas[static_cast<std::size_t>(y) * width + x];
      row[x] = PremultipliedPixel((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff, p >> 24);
    }
  }
  return surface;
}

}  // namespace

bool DecodeGif(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
  MemorySource source{data, size, 0};
  int error = 0;
  GifCloser closer{DGifOpen(&source, ReadFromMemory, &error)};
  GifFileType* gif = closer.gif;
  if (gif == nullptr) return false;
  int screen_w = gif->SWidth, screen_h = gif->SHeight;
  // The screen size is checked before the canvas is allocated from it.
  if (screen_w <= 0 || screen_h <= 0 || screen_w > kMaxImageSide || screen_h > kMaxImageSide) return false;
  std::int64_t screen_pixels = static_cast<std::int64_t>(screen_w) * screen_h;
  if (screen_pixels > kMaxImagePixels) return false;

  std::vector<std::uint32_t> global_palette = PaletteOf(gif->SColorMap);
  out.palette = global_palette;
  out.bits_per_pixel = 8;
  std::vector<std::uint32_t> canvas(static_cast<std::size_t>(screen_pixels), 0);
  std::vector<std::uint32_t> saved;
  std::vector<std::uint8_t> delays;
  std::vector<GifByteType> indices;
  FrameControl control;
  std::int64_t total_pixels = 0;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  do {
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) break;
    if (record == EXTENSION_RECORD_TYPE) {
      if (!ReadExtension(gif, control, out.loop_count)) break;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) break;
    const GifImageDesc desc = gif->Image;
    // An oversized frame fails the whole decode, while read errors merely end the loop.
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Width > kMaxImageSide || desc.Height > kMaxImageSide ||
        static_cast<std::int64_t>(desc.Width) * desc.Height > kMaxImagePixels)
      return false;
    // Each frame costs a full screen of pixels however small its own rectangle is, so a 10 by 10
    // frame on a 1000 by 1000 screen counts as 1000000.
    total_pixels += screen_pixels;
    constexpr std::size_t kMaxFrames = 4096;
    // Past either limit, keep the frames read so far.
    if (total_pixels > kImagePixelBudget || out.frames.size() >= kMaxFrames) break;
    // A frame with incomplete indices is dropped before it touches the canvas.
    if (!ReadIndices(gif, indices)) break;
    // A frame's own colour map replaces the global one entirely.
    std::vector<std::uint32_t> palette = desc.ColorMap ? PaletteOf(desc.ColorMap) : global_palette;
    // The canvas has to be saved before the frame is painted, or there would be nothing to go back
    // to.
    if (control.disposal == DISPOSE_PREVIOUS) saved = canvas;
    ComposeFrame(canvas, screen_w, screen_h, desc, indices, palette, control.transparent);
    if (control.transparent != NO_TRANSPARENT_COLOR) out.has_alpha = true;
    cairo_surface_t* surface = SurfaceFromCanvas(canvas, screen_w, screen_h);
    if (surface == nullptr) return false;
    out.frames.push_back({surface, control.delay, {}});
    AppendU32(delays, static_cast<std::uint32_t>(control.delay));
    // Disposal comes after the surface is made, because it affects only what the next frame is
    // drawn over.
    if (control.disposal == DISPOSE_BACKGROUND) ClearRect(canvas, screen_w, screen_h, desc);
    if (control.disposal == DISPOSE_PREVIOUS && saved.size() == canvas.size()) canvas = saved;
    // Control settings apply to one image, so the next starts from the defaults unless another
    // extension precedes it.
    control = FrameControl();
  } while (record != TERMINATE_RECORD_TYPE);
  // A file cut short still shows the frames that arrived whole.
  if (out.frames.empty()) return false;
  // The delays form one value with 4 bytes per frame, in frame order.
  out.properties.push_back({0x5100, 4, delays});
  // The loop count is split by hand into two bytes, low byte first.
  std::vector<std::uint8_t> loop{static_cast<std::uint8_t>(out.loop_count & 0xff),
                                 static_cast<std::uint8_t>(out.loop_count >> 8)};
  out.properties.push_back({0x5101, 3, loop});
  return true;
}

}  // namespace gdiplus_decode
