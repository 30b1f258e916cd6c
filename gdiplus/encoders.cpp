/*
 * Converts encoder data between GDI+ structures and the program's own lists and texts.
 * GetImageEncoders copies the codec table into EncoderInfo entries, and FindEncoderClsid searches
 * them by format. EncoderParameterBlock lays a parameter set out as the native structure and
 * ReadEncoderParameters goes the other way, both using ValueBytes for the value sizes. The native
 * block points into the set's value buffers, so the set must outlive it unchanged.
 */
#include "gdiplus/encoders.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "gdiplus/gdip_object.h"
#include "gdiplus/image.h"
#include "gdiplus/text_convert.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

Text TextAt(const WCHAR* text) { return text ? Utf16ToText(text) : Text(); }

ByteSet GuidBytes(const GUID& guid) {
  ByteSet bytes(16);
  std::memcpy(bytes.data(), &guid, 16);
  return bytes;
}

ByteSet BytesAt(const BYTE* data, std::size_t count) { return data ? ByteSet(data, data + count) : ByteSet(); }

// Value bytes per type, for N values.
std::size_t ValueBytes(std::uint32_t type, std::uint32_t count) {
  // Three values of type 4 take 12 bytes. An unlisted type yields 0, so its values are treated as
  // holding no data.
  switch (type) {
    case 1: case 2: case 7: return count;
    case 3: return 2u * count;
    case 4: return 4u * count;
    case 5: case 6: return 8u * count;
    case 8: return 16u * count;
    default: return 0;
  }
}

}  // namespace

std::int32_t GetImageEncoders(List<EncoderInfo>& encoders) {
  UINT count = 0, size = 0;
  if (!CheckStatus(GdipGetImageEncodersSize(&count, &size))) return 0;
  // The list is cleared only after the size query succeeds, so a failure returns 0 and leaves the
  // caller's entries alone.
  encoders.Clear();
  for (UINT i = 0; i < count; ++i) encoders.Append(EncoderInfo());
  // The strings and signatures that the records point to lie in this same buffer, so they are
  // copied out before it goes. Zero filling leaves null pointers, read as empty, in records that
  // are not filled.
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(size, count * sizeof(ImageCodecInfo)), 0);
  auto* infos = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  CheckStatus(GdipGetImageEncoders(count, size, infos));
  for (UINT i = 0; i < count; ++i) {
    const ImageCodecInfo& info = infos[i];
    EncoderInfo& out = encoders[static_cast<int>(i) + 1];
    out.Clsid = GuidToText(GuidBytes(info.Clsid));
    out.FormatID = GuidToText(GuidBytes(info.FormatID));
    out.CodecName = TextAt(info.CodecName);
    out.DllName = TextAt(info.DllName);
    out.FormatDescription = TextAt(info.FormatDescription);
    out.FilenameExtension = TextAt(info.FilenameExtension);
    out.MimeType = TextAt(info.MimeType);
    out.Flags = info.Flags;
    out.Version = info.Version;
    out.SigCount = info.SigCount;
    out.SigSize = info.SigSize;
    out.SigPattern = BytesAt(info.SigPattern, static_cast<std::size_t>(info.SigCount) * info.SigSize);
    out.SigMask = BytesAt(info.SigMask, static_cast<std::size_t>(info.SigCount) * info.SigSize);
  }
  return static_cast<std::int32_t>(count);
}

// The comparison is exact, so the format must be spelled as GuidToText writes it. No match gives
// an empty text.
Text FindEncoderClsid(const Text& format) {
  List<EncoderInfo> encoders;
  GetImageEncoders(encoders);
  for (const EncoderInfo& encoder : encoders)
    if (encoder.FormatID == format) return encoder.Clsid;
  return Text();
}

EncoderParameterBlock::EncoderParameterBlock(const EncoderParameterSet& set) {
  // The announced count never exceeds the entries present: a Count of 5 with two parameters
  // becomes 2. All entries are still written, so the block is sized by the list.
  std::uint32_t count = std::min<std::uint32_t>(set.Count, static_cast<std::uint32_t>(set.Parameter.Count()));
  std::size_t entries = std::max<std::size_t>(set.Parameter.Count(), 1);
  bytes_.assign(offsetof(EncoderParameters, Parameter) + entries * sizeof(EncoderParameter), 0);
  auto* block = reinterpret_cast<EncoderParameters*>(bytes_.data());
  block->Count = count;
  int i = 0;
  for (const EncoderParameterEntry& entry : set.Parameter) {
    EncoderParameter& p = block->Parameter[i++];
    ByteSet guid = TextToGuid(entry.Guid);
    std::memcpy(&p.Guid, guid.data(), 16);
    // GDI+ reads NumberOfValues values from Value: announce no more than it holds.
    std::size_t per_value = ValueBytes(entry.Type, 1);
    // Only whole values count: 10 bytes of type 4 hold 2, so a claimed NumberOfValues of 3 is
    // lowered to 2.
    std::size_t held = per_value == 0 ? 0 : entry.Value.size() / per_value;
    p.NumberOfValues = static_cast<ULONG>(std::min<std::size_t>(entry.NumberOfValues, held));
    p.Type = entry.Type;
    p.Value = entry.Value.empty() ? nullptr : const_cast<std::uint8_t*>(entry.Value.data());
  }
}

void ReadEncoderParameters(const std::uint8_t* block, EncoderParameterSet& set) {
  const auto* parameters = reinterpret_cast<const EncoderParameters*>(block);
  set.Count = parameters->Count;
  set.Parameter.Clear();
  // The caller must pass a block that really holds Count entries, with each non-null Value
  // covering its stated number of values.
  for (UINT i = 0; i < parameters->Count; ++i) {
    const EncoderParameter& p = parameters->Parameter[i];
    EncoderParameterEntry entry;
    entry.Guid = GuidToText(GuidBytes(p.Guid));
    entry.NumberOfValues = p.NumberOfValues;
    entry.Type = p.Type;
    if (p.Value != nullptr) entry.Value = BytesAt(static_cast<const BYTE*>(p.Value), ValueBytes(p.Type, p.NumberOfValues));
    set.Parameter.Append(std::move(entry));
  }
}
