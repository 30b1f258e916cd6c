// Plays metafile records onto a graphics: a record player of our own for the GDI records
// of EMF and WMF and for EMF+ records, drawing through the layer's own drawing calls.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>

#include "platform/gdiplus/gdiplus_objects.h"
#include "platform/gdiplus/metafile_records.h"

namespace gdiplus_metafile {

class Player {
 public:
  // The metafile's source rectangle (pixels from its bounds' top-left) lands on the
  // parallelogram that `to` maps the unit square onto, in the target's world coordinates.
  // What is drawn stays within that parallelogram and the target's clip.
  Player(const Metafile& metafile, gdiplus::Graphics& target, const cairo_matrix_t& to, double src_x, double src_y,
         double src_width, double src_height);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Plays one record as enumeration hands it out. Records that do not draw, or that
  // are damaged, change nothing.
  Gdiplus::Status Play(std::int32_t type, std::uint32_t flags, const std::uint8_t* data, std::uint32_t size);
  void PlayAll();

  struct Impl;

 private:
  const Metafile& metafile_;
  std::unique_ptr<Impl> impl_;
};

// Draws the whole metafile as DrawImage does (the source in pixels from its bounds' top-left).
Gdiplus::Status DrawMetafile(gdiplus::Graphics& target, const Metafile& metafile, const cairo_matrix_t& to,
                             double src_x, double src_y, double src_width, double src_height);

}  // namespace gdiplus_metafile
