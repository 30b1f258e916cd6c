// The encoder the flat API lists for a MIME type, as a caller finds it before saving.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdiplus/gdiplus_flat.h"

namespace fixtures {

// An empty CLSID when no encoder takes that type.
inline CLSID EncoderFor(const char16_t* mime) {
  UINT count = 0, size = 0;
  Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &size);
  std::vector<std::uint8_t> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  Gdiplus::DllExports::GdipGetImageEncoders(count, size, codecs);
  for (UINT i = 0; i < count; ++i)
    if (std::u16string(reinterpret_cast<const char16_t*>(codecs[i].MimeType)) == mime) return codecs[i].Clsid;
  return CLSID{};
}

}  // namespace fixtures
