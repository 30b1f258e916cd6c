// Metafiles as images of the flat API: loading one from bytes, its size and its header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gdiplus/gdiplus_objects.h"
#include "platform/gdiplus/metafile_records.h"

namespace gdiplus_metafile {

// An image of type metafile, its frame a picture of it for the operations that need
// pixels; null with `status` set when the bytes are damaged.
std::unique_ptr<gdiplus::Image> MetafileImage(const std::uint8_t* data, std::size_t size, Gdiplus::Status* status);

// The metafile played onto a new transparent picture of that size; null when none can be made.
cairo_surface_t* PictureOf(const Metafile& metafile, int width, int height);

void FillHeader(const Metafile& metafile, Gdiplus::MetafileHeader* header);

// Physical size in hundredths of a millimetre, as GDI+ gives it for metafiles.
void PhysicalSize(const Metafile& metafile, Gdiplus::REAL* width, Gdiplus::REAL* height);

}  // namespace gdiplus_metafile
