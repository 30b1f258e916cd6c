/*
 * Plays the records of a parsed metafile onto a graphics. The Player constructor works out once
 * how source pixels map to device pixels and which area may be drawn on; Play then sends each
 * record, by the range its number falls in, to the GDI or the EMF+ interpreter, and both draw on
 * one shared canvas. The interpreters and the GetDC flag carry state from record to record, so
 * records have to be played in file order.
 */
#include "platform/gdiplus/metafile_player.h"

#include "platform/gdiplus/metafile_canvas.h"

using namespace Gdiplus;

namespace gdiplus_metafile {

namespace {

constexpr std::int32_t kEmfPlusGetDc = kEmfPlusBase + 4;
constexpr std::int32_t kEmfPlusLast = kEmfPlusBase + 0x3A;

bool IsPlus(Format f) { return f == Format::EmfPlusOnly || f == Format::EmfPlusDual; }

// The target's world coordinates to its device pixels (from its origin).
cairo_matrix_t WorldToDevice(const gdiplus::Graphics& g) {
  double page = g.page_unit == UnitWorld ? g.page_scale : g.page_scale * gdiplus::UnitToPixels(g.page_unit, g.dpi);
  cairo_matrix_t scale, m;
  cairo_matrix_init_scale(&scale, page, page);
  // Cairo applies the first factor first, so the world transform comes before the page scale.
  cairo_matrix_multiply(&m, &g.world, &scale);
  return m;
}

}  // namespace

struct Player::Impl {
  Impl(const Metafile& mf, gdiplus::Graphics& target, const cairo_matrix_t& to_device, cairo_region_t* bounds)
      : canvas(target, to_device, bounds, IsPlus(mf.format) ? mf.logical_dpi_x : mf.dpi_x),
        gdi(mf, canvas),
        plus(mf, canvas) {}
  // Declared before the two interpreters because they are constructed with a reference to it.
  Canvas canvas;
  GdiRecords gdi;
  PlusRecords plus;
  bool drawable = true;
  // In EMF+ metafiles the GDI records are the fallback for other players, except right
  // after a GetDC record.
  bool after_get_dc = false;
};

Player::Player(const Metafile& metafile, gdiplus::Graphics& target, const cairo_matrix_t& to, double src_x,
               double src_y, double src_width, double src_height)
    : metafile_(metafile) {
  cairo_matrix_t unit_to_device, to_device;
  cairo_matrix_t world_to_device = WorldToDevice(target);
  cairo_matrix_multiply(&unit_to_device, &to, &world_to_device);
  bool drawable = src_width != 0 && src_height != 0 && gdiplus::FiniteValues({src_x, src_y, src_width, src_height});
  cairo_matrix_t source;
  // An empty source would divide by zero; 1 stands in, and Play then draws nothing.
  cairo_matrix_init_scale(&source, drawable ? 1 / src_width : 1, drawable ? 1 / src_height : 1);
  // Source pixels become fractions of the unit square: with src_x 50 and src_width 100, x = 100
  // lands on 0.5.
  cairo_matrix_translate(&source, -src_x, -src_y);
  cairo_matrix_multiply(&to_device, &source, &unit_to_device);
  cairo_matrix_t check = to_device;
  // A mapping that flattens the picture to a line or point has no inverse, so it counts as not
  // drawable.
  drawable = drawable && cairo_matrix_invert(&check) == CAIRO_STATUS_SUCCESS;
  // Nothing leaves the destination or the target's clip.
  cairo_region_t* bounds = cairo_region_create();
  // Without a drawable mapping the bounds stay an empty region.
  if (drawable) {
    Shape unit;
    unit.Rectangle(0, 0, 1, 1);
    cairo_region_destroy(bounds);
    bounds = DeviceArea(unit.path(), unit_to_device);
  }
  if (target.clip != nullptr) cairo_region_intersect(bounds, target.clip);
  impl_ = std::make_unique<Impl>(metafile, target, drawable ? to_device : check, bounds);
  impl_->drawable = drawable;
}

Player::~Player() = default;

Status Player::Play(std::int32_t type, std::uint32_t flags, const std::uint8_t* data, std::uint32_t size) {
  if (size > 0 && data == nullptr) return InvalidParameter;
  if (!impl_->drawable) return Ok;
  Format format = metafile_.format;
  if (type >= kWmfBase) {
    if (format == Format::WmfPlaceable) impl_->gdi.PlayWmf(type - kWmfBase, data, size);
  } else if (type > kEmfPlusBase && type <= kEmfPlusLast) {
    if (IsPlus(format)) {
      // Any other EMF+ record in this range ends the stretch in which GDI records are played.
      impl_->after_get_dc = type == kEmfPlusGetDc;
      impl_->plus.Play(type, flags, data, size);
    }
  } else if (type > 0 && type < kEmfPlusBase && format != Format::WmfPlaceable) {
    if (!IsPlus(format) || impl_->after_get_dc) impl_->gdi.PlayEmf(type, data, size);
  }
  return Ok;
}

void Player::PlayAll() {
  for (const Record& r : metafile_.records) Play(r.type, r.flags, metafile_.Data(r), r.size);
}

Status DrawMetafile(gdiplus::Graphics& target, const Metafile& metafile, const cairo_matrix_t& to, double src_x,
                    double src_y, double src_width, double src_height) {
  Player player(metafile, target, to, src_x, src_y, src_width, src_height);
  player.PlayAll();
  return Ok;
}

}  // namespace gdiplus_metafile
