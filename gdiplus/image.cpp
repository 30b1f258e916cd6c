/*
 * Loads a GDI+ image from a file or from bytes, reads and changes its properties, frames and
 * palette, and saves it through an encoder. Calls go to the flat GDI+ API with TypedHandle, and
 * CheckStatus turns the status into a bool; the numeric getters start from zero and return that if
 * GDI+ writes nothing. Results of variable size take two calls, one for the size or count and one
 * for the data. GUIDs pass as text between methods, so a text from GetFrameDimensions can go
 * straight into GetFrameCount or SelectActiveFrame. An image loaded from bytes needs ByteStream
 * for as long as its handle lives.
 */
#include "gdiplus/image.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <vector>

#include "gdiplus/text_convert.h"

using namespace Gdiplus::DllExports;
using Gdiplus::GpImage;
using Gdiplus::Status;
using Gdiplus::EncoderParameters;

Text GuidToText(const ByteSet& guid) {
  GUID value{};
  // Copies at most 16 bytes; a shorter set leaves the rest of the GUID zero instead of reading
  // past its end.
  std::memcpy(&value, guid.data(), std::min<std::size_t>(guid.size(), sizeof value));
  // 38 characters with the braces and hyphens, plus the terminating null.
  WCHAR buffer[39] = {};
  StringFromGUID2(value, buffer, 39);
  return Utf16ToText(buffer);
}

ByteSet TextToGuid(const Text& text) {
  GUID value{};
  ByteSet wide = AnsiToUtf16(text);
  // A failed parse may leave the GUID partly written, so it is zeroed again.
  if (FAILED(CLSIDFromString(WideOf(wide), &value))) value = GUID{};
  ByteSet bytes(16, 0);
  std::memcpy(bytes.data(), &value, 16);
  return bytes;
}

namespace {

// A view, not a copy: the set must hold 16 bytes and outlive the GDI+ call, which is why callers
// keep the result of TextToGuid in a local.
const GUID* AsGuid(const ByteSet& bytes) { return reinterpret_cast<const GUID*>(bytes.data()); }

}  // namespace

// The stream moves along with the handle, since GDI+ may still read picture data from it. The
// other image is left with an empty ByteStream, so its destructor cannot free the block under this
// one.
Image::Image(Image&& other) noexcept : ByteStream(std::move(other.ByteStream)) { TakeFrom(other); }

Image::~Image() { Dispose(); }

// Returns false both when there is no image and when GDI+ reports an error; in the first case
// LastStatus is left as it was. The handle is cleared whatever the status, so a second call does
// nothing.
bool Image::Dispose() {
  if (TypedHandle == nullptr) return false;
  Status status = GdipDisposeImage(TypedHandle);
  LastStatus = status;
  // Only after the image is gone: GDI+ may decode from the stream at any time while the image
  // exists.
  ByteStream.Release();
  SetNativeHandle(nullptr);
  return status == Gdiplus::Ok;
}

bool Image::LoadFromFile(const Text& path, OptionalArg<bool> use_icm) {
  // The old image goes first, because the load writes straight into TypedHandle and would
  // overwrite the only handle to it. GDI+ keeps the new file locked until the image is disposed.
  if (TypedHandle != nullptr) Dispose();
  ByteSet wide = AnsiToUtf16(path);
  Status status = use_icm.Or(false) ? GdipLoadImageFromFileICM(WideOf(wide), &TypedHandle)
                                    : GdipLoadImageFromFile(WideOf(wide), &TypedHandle);
  // GDI+ filled the typed field directly, so the base object is told of the handle here.
  SetNativeHandle(TypedHandle);
  return CheckStatus(status);
}

bool Image::LoadFromBytes(const ByteSet& bytes, OptionalArg<bool> use_icm) {
  if (TypedHandle != nullptr) Dispose();
  // Create releases any earlier block itself, which covers a previous load that failed and left a
  // stream but no handle.
  ByteStream.Create(bytes);
  IStream* stream = ByteStream.GetStream();
  Status status = use_icm.Or(false) ? GdipLoadImageFromStreamICM(stream, &TypedHandle)
                                    : GdipLoadImageFromStream(stream, &TypedHandle);
  SetNativeHandle(TypedHandle);
  return CheckStatus(status);
}

bool Image::Clone(Image& target) {
  return OutputTo<GpImage>(target, [&](GpImage** out) { return GdipCloneImage(TypedHandle, out); });
}

Text Image::GetRawFormat() {
  ByteSet guid(16, 0);
  CheckStatus(GdipGetImageRawFormat(TypedHandle, reinterpret_cast<GUID*>(guid.data())));
  return GuidToText(guid);
}

Gdiplus::RectF Image::GetBounds(std::int32_t& unit) {
  Gdiplus::RectF rect{0, 0, 0, 0};
  Gdiplus::GpUnit got = Gdiplus::UnitWorld;
  // The caller's unit is written only on success; on failure it keeps its old value.
  if (CheckStatus(GdipGetImageBounds(TypedHandle, &rect, &got))) unit = got;
  return rect;
}

ImageDimension Image::GetDimension() {
  ImageDimension dimension;
  CheckStatus(GdipGetImageDimension(TypedHandle, &dimension.Width, &dimension.Height));
  return dimension;
}

std::int32_t Image::GetType() {
  Gdiplus::ImageType type = Gdiplus::ImageTypeUnknown;
  CheckStatus(GdipGetImageType(TypedHandle, &type));
  return type;
}

std::uint32_t Image::GetWidth() {
  UINT width = 0;
  CheckStatus(GdipGetImageWidth(TypedHandle, &width));
  return width;
}

std::uint32_t Image::GetHeight() {
  UINT height = 0;
  CheckStatus(GdipGetImageHeight(TypedHandle, &height));
  return height;
}

float Image::GetHorizontalResolution() {
  float dpi = 0;
  CheckStatus(GdipGetImageHorizontalResolution(TypedHandle, &dpi));
  return dpi;
}

float Image::GetVerticalResolution() {
  float dpi = 0;
  CheckStatus(GdipGetImageVerticalResolution(TypedHandle, &dpi));
  return dpi;
}

std::uint32_t Image::GetFlags() {
  UINT flags = 0;
  CheckStatus(GdipGetImageFlags(TypedHandle, &flags));
  return flags;
}

std::int32_t Image::GetPixelFormat() {
  Gdiplus::PixelFormat format = 0;
  CheckStatus(GdipGetImagePixelFormat(TypedHandle, &format));
  return format;
}

bool Image::GetThumbnail(std::uint32_t width, std::uint32_t height, Image& target) {
  GpImage* thumbnail = nullptr;
  Status status = GdipGetImageThumbnail(TypedHandle, width, height, &thumbnail, nullptr, nullptr);
  // The pointer starts null, so a call that produces nothing gives the target a null handle.
  target.SetNativeHandle(thumbnail);
  return CheckStatus(status);
}

std::uint32_t Image::GetFrameCount(const Text& dimension) {
  ByteSet guid = TextToGuid(dimension);
  UINT count = 0;
  CheckStatus(GdipImageGetFrameCount(TypedHandle, AsGuid(guid), &count));
  return count;
}

// Fills the list with one GUID text per frame dimension. If the count cannot be read, the caller's
// list stays untouched.
bool Image::GetFrameDimensions(List<Text>& dimensions) {
  UINT count = 0;
  if (!CheckStatus(GdipImageGetFrameDimensionsCount(TypedHandle, &count))) return false;
  std::vector<GUID> buffer(count);
  dimensions.Clear();
  // Placeholders first, so that the assignments by index below have elements to write to.
  for (UINT i = 0; i < count; ++i) dimensions.Append(Text());
  bool listed = CheckStatus(GdipImageGetFrameDimensionsList(TypedHandle, buffer.data(), count));
  for (UINT i = 0; i < count; ++i) {
    ByteSet bytes(16);
    std::memcpy(bytes.data(), &buffer[i], 16);
    // List indexes start at 1 while the GDI+ array starts at 0: buffer[0] goes to dimensions[1].
    dimensions[static_cast<int>(i) + 1] = GuidToText(bytes);
  }
  return listed;
}

bool Image::SelectActiveFrame(const Text& dimension, std::uint32_t index) {
  ByteSet guid = TextToGuid(dimension);
  return CheckStatus(GdipImageSelectActiveFrame(TypedHandle, AsGuid(guid), index));
}

// Reads the frame delay property as 32-bit integers, one per frame, in hundredths of a second for
// a GIF. A value of 12 bytes gives three delays; with 10 bytes, 10 / 4 gives two and the last two
// bytes are ignored.
bool Image::GetFrameDelays(List<std::int32_t>& delays) {
  PropertyItem item;
  if (!GetPropertyItem(PropertyTagFrameDelay, item)) return false;
  // Only as many delays as the value really holds, whatever Length claims.
  std::size_t count = std::min<std::size_t>(item.Length, item.Value.size()) / 4;
  delays.Clear();
  for (std::size_t i = 0; i < count; ++i) {
    std::int32_t delay = 0;
    std::memcpy(&delay, item.Value.data() + 4 * i, 4);
    delays.Append(delay);
  }
  return true;
}

// GDI+ reports one size for the record and its value together, then writes both into one block.
// The value is copied out because the record's own pointer refers into that block, which is freed
// on return.
bool Image::GetPropertyItem(std::uint32_t id, PropertyItem& item) {
  UINT size = 0;
  if (!CheckStatus(GdipGetPropertyItemSize(TypedHandle, id, &size))) return false;
  // Room for the record even when GDI+ reports less, so reading it never runs past the buffer.
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(size, sizeof(Gdiplus::PropertyItem)), 0);
  auto* raw = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
  // Passes the size GDI+ reported, not the buffer's, which may be larger.
  bool got = CheckStatus(GdipGetPropertyItem(TypedHandle, id, size, raw));
  item.Id = raw->id;
  item.Length = raw->length;
  item.Type = raw->type;
  // The value bytes follow the record; take no more than the buffer holds.
  std::size_t available = buffer.size() - sizeof(Gdiplus::PropertyItem);
  // With a 24-byte record and a reported size of 36, 12 bytes are available; a length of 20 would
  // be cut to 12. Length in the item still keeps what GDI+ reported.
  std::size_t count = std::min<std::size_t>(raw->length, available);
  const std::uint8_t* value = buffer.data() + sizeof(Gdiplus::PropertyItem);
  item.Value.assign(value, value + count);
  return got;
}

bool Image::SetPropertyItem(const PropertyItem& item) {
  Gdiplus::PropertyItem block{};
  block.id = item.Id;
  // Never let GDI+ copy more bytes than the value holds.
  block.length = static_cast<ULONG>(std::min<std::size_t>(item.Length, item.Value.size()));
  block.type = static_cast<WORD>(item.Type);
  // The block only borrows the bytes of the item, so the item must stay alive during the call. The
  // cast is needed because the GDI+ field is not const.
  block.value = item.Value.empty() ? nullptr : const_cast<std::uint8_t*>(item.Value.data());
  return CheckStatus(GdipSetPropertyItem(TypedHandle, &block));
}

bool Image::RemovePropertyItem(std::uint32_t id) { return CheckStatus(GdipRemovePropertyItem(TypedHandle, id)); }

// Returns the number of ids. If the count cannot be read, it returns 0 and leaves the caller's
// list as it was.
std::uint32_t Image::GetPropertyIdList(List<std::uint32_t>& ids) {
  UINT count = 0;
  if (!CheckStatus(GdipGetPropertyCount(TypedHandle, &count))) return 0;
  std::vector<Gdiplus::PROPID> buffer(count, 0);
  CheckStatus(GdipGetPropertyIdList(TypedHandle, count, buffer.data()));
  ids.Clear();
  for (Gdiplus::PROPID id : buffer) ids.Append(id);
  return count;
}

bool Image::RotateFlip(std::int32_t type) {
  return CheckStatus(GdipImageRotateFlip(TypedHandle, static_cast<Gdiplus::RotateFlipType>(type)));
}

bool Image::GetPalette(ColorPalette& palette) {
  INT size = 0;
  if (!CheckStatus(GdipGetImagePaletteSize(TypedHandle, &size))) return false;
  // At least 8 bytes, the flags and the count that precede the colours, so both can be read even
  // if a smaller size is reported. For 256 colours the size is 8 + 4 * 256 = 1032.
  std::vector<std::uint8_t> buffer(std::max<INT>(size, 8), 0);
  if (!CheckStatus(GdipGetImagePalette(TypedHandle, reinterpret_cast<Gdiplus::ColorPalette*>(buffer.data()), size)))
    return false;
  std::uint32_t flags = 0, count = 0;
  std::memcpy(&flags, buffer.data(), 4);
  std::memcpy(&count, buffer.data() + 4, 4);
  // Trust the count only as far as the buffer goes.
  count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>((buffer.size() - 8) / 4));
  palette.Flags = flags;
  palette.Count = count;
  palette.Entries.Clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    Gdiplus::ARGB entry = 0;
    std::memcpy(&entry, buffer.data() + 8 + 4 * i, 4);
    palette.Entries.Append(entry);
  }
  return true;
}

bool Image::SetPalette(const ColorPalette& palette) {
  // A count beyond the entries given is cut to them.
  std::uint32_t count = std::min<std::uint32_t>(palette.Count, static_cast<std::uint32_t>(palette.Entries.Count()));
  // The 4 spare bytes keep the block as large as the GDI+ struct, which declares one colour, even
  // when count is 0: 8 + 0 + 4 = 12.
  std::vector<std::uint8_t> block(8 + 4 * static_cast<std::size_t>(count) + 4, 0);
  std::memcpy(block.data(), &palette.Flags, 4);
  std::memcpy(block.data() + 4, &count, 4);
  for (std::uint32_t i = 0; i < count; ++i)
    std::memcpy(block.data() + 8 + 4 * i, &palette.Entries[static_cast<int>(i) + 1], 4);
  return CheckStatus(GdipSetImagePalette(TypedHandle, reinterpret_cast<const Gdiplus::ColorPalette*>(block.data())));
}

namespace {

// Without parameters GDI+ gets a null pointer and the encoder uses its defaults. The pointer
// belongs to the block, so the block must outlive the save call.
const EncoderParameters* BlockOf(const std::unique_ptr<EncoderParameterBlock>& block) {
  return block ? static_cast<const EncoderParameters*>(block->Data()) : nullptr;
}

std::unique_ptr<EncoderParameterBlock> MaybeBlock(const EncoderParameterSet* parameters) {
  return parameters ? std::make_unique<EncoderParameterBlock>(*parameters) : nullptr;
}

}  // namespace

bool Image::SaveToFile(const Text& path, OptionalArg<Text> format, const EncoderParameterSet* parameters) {
  // Encoder ids are looked up by format; the image's own format is queried only when none is
  // given.
  Text clsid_text = FindEncoderClsid(format.given ? format.value : GetRawFormat());
  if (clsid_text.empty()) return false;
  ByteSet clsid = TextToGuid(clsid_text);
  auto block = MaybeBlock(parameters);
  ByteSet wide = AnsiToUtf16(path);
  return CheckStatus(GdipSaveImageToFile(TypedHandle, WideOf(wide), AsGuid(clsid), BlockOf(block)));
}

// Encodes into a temporary memory stream and returns a copy of its block. No encoder gives an
// empty set, and the save's status is not part of the result.
ByteSet Image::SaveToBytes(OptionalArg<Text> format, const EncoderParameterSet* parameters) {
  Text clsid_text = FindEncoderClsid(format.given ? format.value : GetRawFormat());
  if (clsid_text.empty()) return ByteSet();
  ByteSet clsid = TextToGuid(clsid_text);
  MemoryStream target;
  // Starts with an empty block, which grows as the encoder writes.
  target.Create();
  auto block = MaybeBlock(parameters);
  CheckStatus(GdipSaveImageToStream(TypedHandle, target.GetStream(), AsGuid(clsid), BlockOf(block)));
  return target.ToBytes();
}

// Adds the selected frame of this image to a multi-frame file. It continues a save already begun
// on this object with SaveToFile and multi-frame parameters, so it cannot come first.
bool Image::SaveAdd(const EncoderParameterSet& parameters) {
  EncoderParameterBlock block(parameters);
  return CheckStatus(GdipSaveAdd(TypedHandle, static_cast<const EncoderParameters*>(block.Data())));
}

// Works like SaveAdd, but the added frame comes from another image; the open file still belongs to
// this one.
bool Image::SaveAddImage(const Image& image, const EncoderParameterSet& parameters) {
  EncoderParameterBlock block(parameters);
  return CheckStatus(GdipSaveAddImage(TypedHandle, HandleOf<GpImage>(image),
                                      static_cast<const EncoderParameters*>(block.Data())));
}

bool Image::GetEncoderParameterList(const Text& format, EncoderParameterSet& parameters) {
  ByteSet clsid = TextToGuid(FindEncoderClsid(format));
  UINT size = 0;
  if (!CheckStatus(GdipGetEncoderParameterListSize(TypedHandle, AsGuid(clsid), &size))) return false;
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(size, sizeof(EncoderParameters)), 0);
  if (!CheckStatus(GdipGetEncoderParameterList(TypedHandle, AsGuid(clsid), size,
                                               reinterpret_cast<EncoderParameters*>(buffer.data()))))
    return false;
  // Must run while the buffer lives, since the parameter records point to values inside it.
  ReadEncoderParameters(buffer.data(), parameters);
  return true;
}
