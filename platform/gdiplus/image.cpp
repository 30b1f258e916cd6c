// Images: loading from streams and files, bitmaps in memory, metrics, frames,
// property items, palettes, thumbnails and rotation.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/gdiplus/decode_internal.h"
#include "platform/gdiplus/gdiplus_objects.h"
#include "platform/gdiplus/metafile_image.h"

namespace {
// Every format GUID below shares the fields fixed here and differs only in its first 32 bits.
// Comparisons use the whole GUID, so a change to the shared tail would make all of these formats
// stop matching at once.
constexpr GUID MakeFormat(std::uint32_t first) {
  return GUID{first, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
}
}  // namespace

// The leading values run in sequence up to EXIF, then Icon skips two, so a value must not be
// worked out from its place in the list.
const GUID ImageFormatUndefined = MakeFormat(0xb96b3ca9);
const GUID ImageFormatMemoryBMP = MakeFormat(0xb96b3caa);
const GUID ImageFormatBMP = MakeFormat(0xb96b3cab);
const GUID ImageFormatEMF = MakeFormat(0xb96b3cac);
const GUID ImageFormatWMF = MakeFormat(0xb96b3cad);
const GUID ImageFormatJPEG = MakeFormat(0xb96b3cae);
const GUID ImageFormatPNG = MakeFormat(0xb96b3caf);
const GUID ImageFormatGIF = MakeFormat(0xb96b3cb0);
const GUID ImageFormatTIFF = MakeFormat(0xb96b3cb1);
const GUID ImageFormatEXIF = MakeFormat(0xb96b3cb2);
const GUID ImageFormatIcon = MakeFormat(0xb96b3cb5);
// FrameDimensionOf picks Time for GIF and Page for the other kinds, and the frame functions accept
// only the GUID it picks for that image.
const GUID FrameDimensionTime = {0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};
const GUID FrameDimensionResolution = {0x84236f7b, 0x3bd3, 0x428f, {0x8d, 0xab, 0x4e, 0xa1, 0x43, 0x9c, 0xa3, 0x15}};
const GUID FrameDimensionPage = {0x7462dc86, 0x6180, 0x4c7e, {0x8e, 0x3f, 0xee, 0x73, 0x33, 0xa7, 0xa4, 0x83}};

namespace gdiplus {

// Drops what the image still owns: the stream reference added in LoadFromBytes and, if a save is
// still pending, that save's own stream reference and its page surfaces. Each reference must have
// been counted separately, since both may be released here.
Image::~Image() {
  if (stream != nullptr) stream->Release();
  if (pending_save) {
    if (pending_save->stream) pending_save->stream->Release();
    for (SavedPage& page : pending_save->pages) cairo_surface_destroy(page.surface);
  }
}

namespace {

using gdiplus_decode::DecodedImage;
using gdiplus_decode::ImageKind;

// The switch has no default label, so a compiler can warn when a new ImageKind is added without a
// case. Unknown leaves the switch and gets the in-memory format, though ImageFromBytes turns
// unknown data away before it decodes.
GUID RawFormatOf(ImageKind kind) {
  switch (kind) {
    case ImageKind::Png: return ImageFormatPNG;
    case ImageKind::Jpeg: return ImageFormatJPEG;
    case ImageKind::Gif: return ImageFormatGIF;
    case ImageKind::Bmp: return ImageFormatBMP;
    case ImageKind::Ico: return ImageFormatIcon;
    case ImageKind::Tiff: return ImageFormatTIFF;
    case ImageKind::Unknown: break;
  }
  return ImageFormatMemoryBMP;
}

// The order of the tests decides the answer: GIF and icon come first because their format is
// fixed, then low depths and palettes, and only then alpha. A palette image with 2 bits per pixel
// is reported as 4 bits indexed, because there is no 2-bit step, and a 16-bit image without alpha
// as 24-bit RGB.
PixelFormat PixelFormatOf(const DecodedImage& decoded) {
  if (decoded.kind == ImageKind::Gif) return PixelFormat8bppIndexed;  // whatever its colour count
  if (decoded.kind == ImageKind::Ico) return PixelFormat32bppARGB;
  // An image of 8 bits or fewer counts as indexed even when it has no palette, and a palette with
  // alpha entries stays indexed because this test runs before the alpha test.
  if (!decoded.palette.empty() || decoded.bits_per_pixel <= 8) {
    if (decoded.bits_per_pixel <= 1) return PixelFormat1bppIndexed;
    if (decoded.bits_per_pixel <= 4) return PixelFormat4bppIndexed;
    return PixelFormat8bppIndexed;
  }
  if (decoded.has_alpha) return PixelFormat32bppARGB;
  // Only a BMP keeps its 32-bit depth without alpha; other kinds with an unused fourth channel are
  // reported as 24-bit.
  if (decoded.bits_per_pixel == 32 && decoded.kind == ImageKind::Bmp) return PixelFormat32bppRGB;
  return PixelFormat24bppRGB;
}

// Returns null with the reason in `status`, or an image with its format, pixel format and flags
// filled in from the decoded data. Metafiles branch off first, because MetafileImage builds its
// own image and sets the status itself. Data of no known kind and data that is recognised but
// fails to decode get different errors.
std::unique_ptr<Image> ImageFromBytes(const std::uint8_t* data, std::size_t size, Status* status) {
  if (gdiplus_metafile::LooksLikeMetafile(data, size)) return gdiplus_metafile::MetafileImage(data, size, status);
  auto image = std::make_unique<Image>();
  if (gdiplus_decode::SniffImageKind(data, size) == ImageKind::Unknown) {
    *status = UnknownImageFormat;
    return nullptr;
  }
  // Decoding goes straight into the image, so whatever was decoded before a failure is dropped
  // together with it.
  if (!gdiplus_decode::DecodeImage(data, size, image->decoded)) {
    *status = OutOfMemory;  // what GDI+ answers for a damaged picture
    return nullptr;
  }
  const DecodedImage& decoded = image->decoded;
  image->raw_format = RawFormatOf(decoded.kind);
  image->pixel_format = PixelFormatOf(decoded);
  image->flags = ImageFlagsReadOnly | ImageFlagsHasRealPixelSize |
                 (decoded.grayscale ? ImageFlagsColorSpaceGRAY : ImageFlagsColorSpaceRGB);
  if (decoded.has_alpha) image->flags |= ImageFlagsHasAlpha;
  // One axis that differs from 96 is enough to set the flag; exactly 96 by 96 leaves it unset.
  if (decoded.dpi_x != 96.0 || decoded.dpi_y != 96.0) image->flags |= ImageFlagsHasRealDPI;
  *status = Ok;
  return image;
}

// Reads what is left of a stream into `bytes`, with a cap against endless streams. The
// chunks live on the heap: loads often run deep inside paint handlers.
bool ReadWholeStream(IStream* stream, std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kMaxBytes = 512u << 20;
  constexpr std::size_t kChunk = 64u << 10;
  STATSTG stat{};
  LARGE_INTEGER no_move{};
  ULARGE_INTEGER position{};
  // The first request is one byte larger than what the stream says is left, so a single read comes
  // back short and ends the loop. With 1000 bytes left it asks for 1001, gets 1000 and is done. If
  // the size or position is unavailable, or the position lies past the end, reading goes on in 64
  // KiB chunks.
  std::size_t expected = kChunk;
  if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && SUCCEEDED(stream->Seek(no_move, STREAM_SEEK_CUR, &position)) &&
      stat.cbSize.QuadPart >= position.QuadPart)
    expected = static_cast<std::size_t>(std::min<ULONGLONG>(stat.cbSize.QuadPart - position.QuadPart, kMaxBytes)) + 1;
  for (;;) {
    std::size_t start = bytes.size();
    // The vector grows before the read and is cut back to the bytes delivered after it, so no zero
    // padding stays behind, even when the read fails.
    bytes.resize(start + expected);
    ULONG got = 0;
    HRESULT hr = stream->Read(bytes.data() + start, static_cast<ULONG>(expected), &got);
    bytes.resize(start + (FAILED(hr) ? 0 : got));
    if (FAILED(hr)) return false;
    // A short read is taken as the end of the stream; a full one means there may be more.
    if (got < expected) return true;
    // A stream whose stated rest exceeds the cap was asked for the cap plus one byte, so a full
    // first read already trips this test.
    if (bytes.size() > kMaxBytes) return false;
    expected = kChunk;
  }
}

// Copies by painting, so the result is ARGB32 whatever the source's format or stride. The caller
// owns the new surface.
cairo_surface_t* CopySurface(cairo_surface_t* source) {
  int width = cairo_image_surface_get_width(source), height = cairo_image_surface_get_height(source);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(copy);
  // SOURCE writes colour and alpha as they are instead of blending them onto the new surface.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return copy;
}

// Gives the clone its own copy of every frame, so drawing on one image does not show in the other.
// The stream and any pending save are left out on purpose: their references belong to the source,
// and copying the bare pointers would make both destructors release them.
std::unique_ptr<Image> CloneOf(const Image& source) {
  auto clone = std::make_unique<Image>();
  clone->decoded.kind = source.decoded.kind;
  for (const auto& frame : source.decoded.frames)
    clone->decoded.frames.push_back({CopySurface(frame.surface), frame.delay_centiseconds, frame.straight});
  clone->decoded.palette = source.decoded.palette;
  clone->decoded.properties = source.decoded.properties;
  clone->decoded.dpi_x = source.decoded.dpi_x;
  clone->decoded.dpi_y = source.decoded.dpi_y;
  clone->decoded.has_alpha = source.decoded.has_alpha;
  clone->decoded.bits_per_pixel = source.decoded.bits_per_pixel;
  clone->raw_format = source.raw_format;
  clone->pixel_format = source.pixel_format;
  clone->flags = source.flags;
  clone->active_frame = source.active_frame;
  clone->palette_block = source.palette_block;
  clone->metafile = source.metafile;
  return clone;
}

// Answers Page for single pictures too, so a PNG has one dimension like any other image. The
// reference is to a global constant and outlives the image.
const GUID& FrameDimensionOf(const Image& image) {
  if (image.decoded.kind == ImageKind::Gif) return FrameDimensionTime;
  return FrameDimensionPage;
}

// Returns the first match or null. The pointer leads into the image's property vector, so it must
// not be kept across a call that sets or removes a property.
const gdiplus_decode::DecodedProperty* FindProperty(const Image& image, PROPID id) {
  for (const auto& property : image.decoded.properties)
    if (property.id == id) return &property;
  return nullptr;
}

// The palette as a ColorPalette block: the one set last, else the decoder's.
std::vector<std::uint8_t> PaletteBlock(const Image& image) {
  // A palette that has been set is at least 8 bytes long, so it wins here even if it holds no
  // colours.
  if (!image.palette_block.empty()) return image.palette_block;
  const auto& entries = image.decoded.palette;
  // The layout is 4 bytes of flags, 4 bytes of count, then 4 bytes per colour: 16 colours make 8 +
  // 64 = 72 bytes. An image without a palette gives the 8-byte header alone, with zero flags and
  // count.
  std::vector<std::uint8_t> block(8 + 4 * entries.size());
  UINT flags = 0;
  // One entry that is not fully opaque is enough to mark the whole palette as having alpha.
  for (std::uint32_t entry : entries)
    if ((entry >> 24) != 0xff) flags |= PaletteFlagsHasAlpha;
  UINT count = static_cast<UINT>(entries.size());
  std::memcpy(block.data(), &flags, 4);
  std::memcpy(block.data() + 4, &count, 4);
  if (count) std::memcpy(block.data() + 8, entries.data(), 4 * entries.size());
  return block;
}

// The common end of the stream and file loads. Callers unlock or free `data` as soon as this
// returns, so nothing in the image may keep pointing into it. With a stream, the image takes a
// reference that its destructor gives back; file loads pass null.
Status LoadFromBytes(const std::uint8_t* data, std::size_t size, IStream* stream, GpImage** out) {
  Status status = Ok;
  std::unique_ptr<Image> image = ImageFromBytes(data, size, &status);
  if (!image) return status;
  if (stream != nullptr) {
    stream->AddRef();
    image->stream = stream;
  }
  return HandOut(std::move(image), out);
}

}  // namespace

}  // namespace gdiplus

using gdiplus::Image;
using gdiplus::Live;

// Takes one of two routes to LoadFromBytes: directly on the memory block behind the stream, or
// through a copy made by ReadWholeStream when there is no such block or its size or position
// cannot be had.
Status WINAPI Gdiplus::DllExports::GdipLoadImageFromStream(IStream* stream, GpImage** image) {
  if (stream == nullptr || image == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  // A stream on global memory is decoded in place, from its position to its end.
  HGLOBAL block = nullptr;
  STATSTG stat{};
  LARGE_INTEGER no_move{};
  ULARGE_INTEGER position{};
  if (SUCCEEDED(GetHGlobalFromStream(stream, &block)) && block != nullptr &&
      SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) &&
      SUCCEEDED(stream->Seek(no_move, STREAM_SEEK_CUR, &position))) {
    // The block can be larger than the stream's logical size, and the smaller of the two is the
    // end: a 1000-byte stream in a 1024-byte block is read to 1000.
    std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(stat.cbSize.QuadPart), GlobalSize(block));
    // A position past the end is pulled back to it, so `end - start` becomes zero instead of
    // wrapping round to a huge size.
    std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(position.QuadPart), end);
    // If the lock fails, a null pointer with size zero is passed on, so the offset is never added
    // to null.
    const auto* data = static_cast<const std::uint8_t*>(GlobalLock(block));
    Status status = gdiplus::LoadFromBytes(data ? data + start : nullptr, data ? end - start : 0, stream, image);
    // The block stays locked until decoding is over, because the decoder reads from it directly.
    GlobalUnlock(block);
    LARGE_INTEGER to_end{};
    stream->Seek(to_end, STREAM_SEEK_END, nullptr);  // as if it had been read through
    return status;
  }
  std::vector<std::uint8_t> bytes;
  if (!gdiplus::ReadWholeStream(stream, bytes)) return InvalidParameter;
  return gdiplus::LoadFromBytes(bytes.data(), bytes.size(), stream, image);
}

// The ICM variants forward to the plain loads, so both give the same pixels.
Status WINAPI Gdiplus::DllExports::GdipLoadImageFromStreamICM(IStream* stream, GpImage** image) {
  return GdipLoadImageFromStream(stream, image);
}

Status WINAPI Gdiplus::DllExports::GdipLoadImageFromFile(const WCHAR* filename, GpImage** image) {
  if (filename == nullptr || image == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  std::u16string wide(filename);
  // The path is UTF-16 and the file stream is opened with its UTF-8 form.
  std::ifstream file(codepage::Utf16ToUtf8(wide), std::ios::binary);
  if (!file) return FileNotFound;
  // The whole file is read into memory first, so the image does not hold the file open afterwards.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return gdiplus::LoadFromBytes(bytes.data(), bytes.size(), nullptr, image);
}

Status WINAPI Gdiplus::DllExports::GdipLoadImageFromFileICM(const WCHAR* filename, GpImage** image) {
  return GdipLoadImageFromFile(filename, image);
}

// Bitmaps and images share one kind of handle, so only the type of the output pointer changes.
Status WINAPI Gdiplus::DllExports::GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap) {
  return GdipLoadImageFromStream(stream, reinterpret_cast<GpImage**>(bitmap));
}

// Makes a one-frame bitmap in a cairo surface. Without `scan0` the pixels start out transparent;
// with it they are copied, so the caller may free the buffer after the call and later drawing does
// not reach it.
Status WINAPI Gdiplus::DllExports::GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                        GpBitmap** bitmap) {
  if (bitmap == nullptr || width <= 0 || height <= 0) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  if (width > gdiplus_decode::kMaxImageSide || height > gdiplus_decode::kMaxImageSide) return OutOfMemory;
  // The pixels live in a surface of our own; caller memory is copied in when it is
  // in a layout we read (32 bits per pixel).
  if (scan0 != nullptr && (format & 0xff00) != (32 << 8)) return NotImplemented;
  // A row must hold all its pixels: a width of 10 needs a stride of at least 40. A negative
  // stride, as used for bottom-up rows, is refused by the same test.
  if (scan0 != nullptr && stride < width * 4) return InvalidParameter;
  auto image = std::make_unique<Image>();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo reports failure through an error surface, not a null pointer, so the status has to be
  // asked for.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return OutOfMemory;
  }
  std::vector<std::uint32_t> straight;
  if (scan0 != nullptr) {
    // Cairo needs a flush before its pixels are written directly and mark_dirty afterwards, or it
    // may work from stale contents.
    cairo_surface_flush(surface);
    for (int y = 0; y < height; ++y) {
      // The offset is widened before the multiplication, so a tall image with a long stride does
      // not overflow an int.
      const auto* src = reinterpret_cast<const std::uint32_t*>(scan0 + static_cast<std::ptrdiff_t>(y) * stride);
      std::uint32_t* dst = gdiplus::PixelAddress(surface, 0, y);
      // The top byte of 32bppRGB carries no alpha and may hold anything, so it is forced to
      // opaque: 0x00112233 becomes 0xff112233. Other layouts are copied unchanged.
      for (int x = 0; x < width; ++x) dst[x] = format == PixelFormat32bppRGB ? src[x] | 0xff000000u : src[x];
    }
    // Cairo's ARGB32 is premultiplied, so straight ARGB has to be converted. That rounds colours
    // at low alpha, and the pixels handed back are kept with the frame. Premultiplied input
    // already fits and skips this step.
    if (format == PixelFormat32bppARGB) straight = gdiplus_decode::PremultiplyInPlace(surface);
    cairo_surface_mark_dirty(surface);
  }
  image->decoded.frames.push_back({surface, 0, std::move(straight)});
  image->raw_format = ImageFormatMemoryBMP;
  // Format 0 is taken as ARGB. It gets this far only without `scan0`, because its depth bits fail
  // the 32-bit test above.
  image->pixel_format = format == 0 ? PixelFormat32bppARGB : format;
  image->flags = ImageFlagsColorSpaceRGB | ((format & PixelFormatAlpha) ? ImageFlagsHasAlpha : 0);
  return gdiplus::HandOut(std::move(image), bitmap);
}

Status WINAPI Gdiplus::DllExports::GdipCloneImage(GpImage* image, GpImage** clone) {
  Image* source = Live<Image>(image);
  if (source == nullptr || clone == nullptr) return InvalidParameter;
  return gdiplus::HandOut(gdiplus::CloneOf(*source), clone);
}

Status WINAPI Gdiplus::DllExports::GdipDisposeImage(GpImage* image) { return gdiplus::Destroy<Image>(image); }

// Each getter checks both pointers before it evaluates the expression, so an expression may use
// `held` freely. The output is left untouched on failure.
#define TAVREL_IMAGE_GETTER(name, type, expression)    \
  Status WINAPI Gdiplus::DllExports::name(GpImage* image, type* out) {      \
    Image* held = Live<Image>(image);                  \
    if (held == nullptr || out == nullptr) return InvalidParameter; \
    *out = (expression);                               \
    return Ok;                                         \
  }

// Two of these answers size a later call. The dimension count is fixed at 1, the only count
// GdipImageGetFrameDimensionsList accepts, and the palette size is measured on the same block that
// GdipGetImagePalette copies.
TAVREL_IMAGE_GETTER(GdipGetImageWidth, UINT, static_cast<UINT>(held->Width()))
TAVREL_IMAGE_GETTER(GdipGetImageHeight, UINT, static_cast<UINT>(held->Height()))
TAVREL_IMAGE_GETTER(GdipGetImageRawFormat, GUID, held->raw_format)
TAVREL_IMAGE_GETTER(GdipGetImageType, ImageType, held->metafile ? ImageTypeMetafile : ImageTypeBitmap)
TAVREL_IMAGE_GETTER(GdipGetImagePixelFormat, PixelFormat, held->pixel_format)
TAVREL_IMAGE_GETTER(GdipGetImageFlags, UINT, held->flags)
TAVREL_IMAGE_GETTER(GdipGetImageHorizontalResolution, REAL, static_cast<REAL>(held->decoded.dpi_x))
TAVREL_IMAGE_GETTER(GdipGetImageVerticalResolution, REAL, static_cast<REAL>(held->decoded.dpi_y))
TAVREL_IMAGE_GETTER(GdipImageGetFrameDimensionsCount, UINT, 1u)
TAVREL_IMAGE_GETTER(GdipGetPropertyCount, UINT, static_cast<UINT>(held->decoded.properties.size()))
TAVREL_IMAGE_GETTER(GdipGetImagePaletteSize, INT, static_cast<INT>(gdiplus::PaletteBlock(*held).size()))
#undef TAVREL_IMAGE_GETTER

Status WINAPI Gdiplus::DllExports::GdipGetImageBounds(GpImage* image, GpRectF* rect, GpUnit* unit) {
  Image* held = Live<Image>(image);
  if (held == nullptr || rect == nullptr || unit == nullptr) return InvalidParameter;
  *rect = RectF{0, 0, static_cast<REAL>(held->Width()), static_cast<REAL>(held->Height())};
  // A metafile's bounds need not start at the origin, unlike a bitmap's.
  if (held->metafile) rect->X = static_cast<REAL>(held->metafile->x), rect->Y = static_cast<REAL>(held->metafile->y);
  *unit = UnitPixel;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetImageDimension(GpImage* image, REAL* width, REAL* height) {
  Image* held = Live<Image>(image);
  if (held == nullptr || width == nullptr || height == nullptr) return InvalidParameter;
  // Bitmaps report their size in pixels, metafiles in hundredths of a millimetre.
  if (held->metafile) return gdiplus_metafile::PhysicalSize(*held->metafile, width, height), Ok;
  *width = static_cast<REAL>(held->Width());
  *height = static_cast<REAL>(held->Height());
  return Ok;
}

// Scales the picture to exactly the size asked for, without keeping its proportions. The abort
// callback and its data are not used, so a thumbnail cannot be cancelled halfway.
Status WINAPI Gdiplus::DllExports::GdipGetImageThumbnail(GpImage* image, UINT width, UINT height, GpImage** thumbnail,
                                    GetThumbnailImageAbort, VOID*) {
  Image* held = Live<Image>(image);
  if (held == nullptr || thumbnail == nullptr) return InvalidParameter;
  // Only both sides at zero mean the default of 120 by 120; a single zero is refused on the next
  // line.
  if (width == 0 && height == 0) width = height = 120;
  if (width == 0 || height == 0 || width > 4096 || height > 4096) return OutOfMemory;
  cairo_surface_t* surface = nullptr;
  if (held->metafile) {
    // Played at the thumbnail's size: transparent where the metafile draws nothing.
    surface = gdiplus_metafile::PictureOf(*held->metafile, static_cast<int>(width), static_cast<int>(height));
    if (surface == nullptr) return OutOfMemory;
  } else {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    cairo_t* cr = cairo_create(surface);
    // Each axis has its own factor: 400 by 200 pixels drawn into 100 by 100 scale by 0.25 and 0.5.
    cairo_scale(cr, static_cast<double>(width) / held->Width(), static_cast<double>(height) / held->Height());
    cairo_set_source_surface(cr, held->Surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Extends the edge pixels outwards, so the filter does not mix in transparency from beyond the
    // picture and leave faint borders.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  auto thumb = std::make_unique<Image>();
  thumb->decoded.frames.push_back({surface, 0, {}});
  thumb->raw_format = ImageFormatMemoryBMP;
  // The surface holds premultiplied pixels, so the thumbnail reports the premultiplied format, and
  // its frame carries no straight copy.
  thumb->pixel_format = PixelFormat32bppPARGB;
  thumb->flags = ImageFlagsColorSpaceRGB | ImageFlagsHasAlpha;
  return gdiplus::HandOut(std::move(thumb), thumbnail);
}

Status WINAPI Gdiplus::DllExports::GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensions, UINT count) {
  Image* held = Live<Image>(image);
  if (held == nullptr || dimensions == nullptr || count != 1) return InvalidParameter;
  dimensions[0] = gdiplus::FrameDimensionOf(*held);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipImageGetFrameCount(GpImage* image, const GUID* dimension, UINT* count) {
  Image* held = Live<Image>(image);
  if (held == nullptr || dimension == nullptr || count == nullptr) return InvalidParameter;
  // Asking a GIF for its pages, or another kind for its time frames, is an error and not a count
  // of zero.
  if (!(*dimension == gdiplus::FrameDimensionOf(*held))) return InvalidParameter;
  *count = static_cast<UINT>(held->decoded.frames.size());
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipImageSelectActiveFrame(GpImage* image, const GUID* dimension, UINT index) {
  Image* held = Live<Image>(image);
  if (held == nullptr || dimension == nullptr) return InvalidParameter;
  if (!(*dimension == gdiplus::FrameDimensionOf(*held))) return InvalidParameter;
  // With no frames at all, every index fails here, including 0.
  if (index >= held->decoded.frames.size()) return InvalidParameter;
  held->active_frame = static_cast<int>(index);
  return Ok;
}

// Turns every frame, not just the active one, so selecting another frame later shows the same
// orientation.
Status WINAPI Gdiplus::DllExports::GdipImageRotateFlip(GpImage* image, RotateFlipType type) {
  Image* held = Live<Image>(image);
  if (held == nullptr || type < 0 || type > 7) return InvalidParameter;
  for (auto& frame : held->decoded.frames) {
    // The straight pixels go first, because they are turned with the help of the surface as it
    // still is. They must stay in step with it, since a quarter turn swaps width and height.
    frame.straight = gdiplus::RotatedFlippedPixels(frame.straight, frame.surface, type);
    cairo_surface_t* turned = gdiplus::RotatedFlipped(frame.surface, type);
    cairo_surface_destroy(frame.surface);
    frame.surface = turned;
  }
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetPropertyIdList(GpImage* image, UINT count, PROPID* list) {
  Image* held = Live<Image>(image);
  if (held == nullptr || list == nullptr) return InvalidParameter;
  // The count must match exactly, so a caller has to ask GdipGetPropertyCount again after adding
  // or removing a property.
  if (count != held->decoded.properties.size()) return InvalidParameter;
  for (UINT i = 0; i < count; ++i) list[i] = held->decoded.properties[i].id;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetPropertyItemSize(GpImage* image, PROPID id, UINT* size) {
  Image* held = Live<Image>(image);
  if (held == nullptr || size == nullptr) return InvalidParameter;
  const auto* property = gdiplus::FindProperty(*held, id);
  if (property == nullptr) return PropertyNotFound;
  *size = static_cast<UINT>(sizeof(PropertyItem) + property->value.size());
  return Ok;
}

// Fills a caller's buffer that holds the item followed by its value bytes. The item's `value`
// points into that same buffer, so a bytewise copy elsewhere would still point back to the
// original.
Status WINAPI Gdiplus::DllExports::GdipGetPropertyItem(GpImage* image, PROPID id, UINT size, PropertyItem* buffer) {
  Image* held = Live<Image>(image);
  if (held == nullptr || buffer == nullptr) return InvalidParameter;
  const auto* property = gdiplus::FindProperty(*held, id);
  if (property == nullptr) return PropertyNotFound;
  if (size != sizeof(PropertyItem) + property->value.size()) return InvalidParameter;
  auto* value = reinterpret_cast<std::uint8_t*>(buffer + 1);
  buffer->id = property->id;
  buffer->length = static_cast<ULONG>(property->value.size());
  buffer->type = property->type;
  buffer->value = value;
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!property->value.empty()) std::memcpy(value, property->value.data(), property->value.size());
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetPropertySize(GpImage* image, UINT* total_size, UINT* count) {
  Image* held = Live<Image>(image);
  if (held == nullptr || total_size == nullptr || count == nullptr) return InvalidParameter;
  UINT total = 0;
  for (const auto& property : held->decoded.properties)
    total += static_cast<UINT>(sizeof(PropertyItem) + property.value.size());
  *total_size = total;
  *count = static_cast<UINT>(held->decoded.properties.size());
  return Ok;
}

// Writes all the item headers first and the values after them, back to back in the same order. For
// values of 4 and 10 bytes, the first starts right after the two headers and the second 4 bytes
// later.
Status WINAPI Gdiplus::DllExports::GdipGetAllPropertyItems(GpImage* image, UINT total_size, UINT count, PropertyItem* items) {
  UINT expected_size = 0, expected_count = 0;
  // This call also rejects a dead image handle, which is why `held` is used below without a null
  // check.
  Status status = GdipGetPropertySize(image, &expected_size, &expected_count);
  if (status != Ok) return status;
  if (items == nullptr || total_size != expected_size || count != expected_count) return InvalidParameter;
  Image* held = Live<Image>(image);
  auto* value = reinterpret_cast<std::uint8_t*>(items + count);
  for (UINT i = 0; i < count; ++i) {
    const auto& property = held->decoded.properties[i];
    items[i] = PropertyItem{property.id, static_cast<ULONG>(property.value.size()), property.type, value};
    if (!property.value.empty()) std::memcpy(value, property.value.data(), property.value.size());
    value += property.value.size();
  }
  return Ok;
}

// Copies the value, so the caller's item can be freed afterwards. A null value is accepted only
// with length zero, and values over 64 MiB are refused before anything is allocated.
Status WINAPI Gdiplus::DllExports::GdipSetPropertyItem(GpImage* image, const PropertyItem* item) {
  Image* held = Live<Image>(image);
  if (held == nullptr || item == nullptr) return InvalidParameter;
  if (item->length > 0 && item->value == nullptr) return InvalidParameter;
  if (item->length > (64u << 20)) return OutOfMemory;
  const auto* bytes = static_cast<const std::uint8_t*>(item->value);
  gdiplus_decode::DecodedProperty property{item->id, item->type,
                                           std::vector<std::uint8_t>(bytes, bytes + item->length)};
  // An existing id is overwritten in place, which keeps its position in the list and adds no
  // second entry with that id.
  for (auto& existing : held->decoded.properties)
    if (existing.id == item->id) return existing = std::move(property), Ok;
  held->decoded.properties.push_back(std::move(property));
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipRemovePropertyItem(GpImage* image, PROPID id) {
  Image* held = Live<Image>(image);
  if (held == nullptr) return InvalidParameter;
  auto& properties = held->decoded.properties;
  auto found = std::find_if(properties.begin(), properties.end(), [&](const auto& p) { return p.id == id; });
  if (found == properties.end()) return PropertyNotFound;
  // Later properties move up by one, so the order is kept but indexes and pointers into the vector
  // are no longer valid.
  properties.erase(found);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetImagePalette(GpImage* image, ColorPalette* palette, INT size) {
  Image* held = Live<Image>(image);
  if (held == nullptr || palette == nullptr) return InvalidParameter;
  std::vector<std::uint8_t> block = gdiplus::PaletteBlock(*held);
  // A larger buffer is fine and its tail stays untouched; a smaller or negative size fails, since
  // the block is at least 8 bytes.
  if (size < static_cast<INT>(block.size())) return InvalidParameter;
  std::memcpy(palette, block.data(), block.size());
  return Ok;
}

// Stores the palette as a raw block that PaletteBlock then prefers to the decoded one; the frame
// pixels are not recoloured here. The limit of 256 entries caps the copy at 8 + 1024 = 1032 bytes,
// and the caller's struct must really hold `Count` entries.
Status WINAPI Gdiplus::DllExports::GdipSetImagePalette(GpImage* image, const ColorPalette* palette) {
  Image* held = Live<Image>(image);
  if (held == nullptr || palette == nullptr || palette->Count > 256) return InvalidParameter;
  held->palette_block.resize(8 + 4 * palette->Count);
  std::memcpy(held->palette_block.data(), palette, held->palette_block.size());
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color) {
  Image* held = gdiplus::LiveBitmap(bitmap);
  // Coordinates run from 0 to one less than the size, so in a bitmap 10 pixels wide the last valid
  // x is 9.
  if (held == nullptr || color == nullptr || x < 0 || y < 0 || x >= held->Width() || y >= held->Height())
    return InvalidParameter;
  *color = held->PixelAt(x, y);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipBitmapSetPixel(GpBitmap* bitmap, INT x, INT y, ARGB color) {
  Image* held = gdiplus::LiveBitmap(bitmap);
  // Applies the same limits as GdipBitmapGetPixel: a point outside the bitmap is an error, not
  // silently ignored.
  if (held == nullptr || x < 0 || y < 0 || x >= held->Width() || y >= held->Height()) return InvalidParameter;
  held->SetPixel(x, y, color);
  return Ok;
}
