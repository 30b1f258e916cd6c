// The layer's records of GDI objects and DCs, shared by its own files.
#pragma once

#include <cairo.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/win32/region.h"
#include "platform/win32/win32.h"

namespace win32 {

enum class GdiKind { brush, pen, font, bitmap, region, dc };

struct BrushData {
  COLORREF color = 0;
  bool hollow = false;
  bool dc_brush = false;  // DC_BRUSH: takes the DC's brush colour
};
struct PenData {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
  bool dc_pen = false;
};
struct FontData {
  LOGFONTA logfont{};
  cairo_font_face_t* face = nullptr;  // borrowed from the face cache
  double pixel_size = 12;
};
struct BitmapData {
  cairo_surface_t* surface = nullptr;  // owned reference
  int bits_per_pixel = 32;
  HDC selected_in = nullptr;
};
struct RegionData {
  PixelRegion region;
};

struct DcState {
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ bitmap = nullptr;
  COLORREF text_color = RGB(0, 0, 0);
  COLORREF bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  int stretch_mode = BLACKONWHITE;
  UINT text_align = TA_LEFT | TA_TOP;
  POINT position{0, 0};
  POINT viewport{0, 0};
  COLORREF dc_brush_color = RGB(255, 255, 255);
  COLORREF dc_pen_color = RGB(0, 0, 0);
  std::optional<PixelRegion> clip;  // DC coordinates (before the viewport origin)
};

// Pixels and clip of a DC (surface coordinates), the heart of every drawing call.
struct DrawTarget {
  cairo_surface_t* surface = nullptr;
  int origin_x = 0;
  int origin_y = 0;
  PixelRegion clip;
  HWND window = nullptr;
  HWND root = nullptr;
};

// The cairo context a DC last drew with, clipped and placed for `target`: kept so that
// the calls of one paint do not each make and clip a context of their own.
struct KeptContext {
  cairo_t* cr = nullptr;  // owned
  DrawTarget target;
  KeptContext() = default;
  KeptContext(const KeptContext&) = delete;
  KeptContext& operator=(const KeptContext&) = delete;
  ~KeptContext() {
    if (cr) cairo_destroy(cr);
  }
};

struct DcData {
  bool memory = false;
  HWND window = nullptr;
  bool paint_dc = false;            // from BeginPaint: clipped to the update area
  bool whole_window = false;        // from GetWindowDC
  PixelRegion paint_area;           // root pixels, paint DCs only
  DcState state;
  std::vector<DcState> saved;
  KeptContext kept;
};

struct GdiObject {
  GdiKind kind;
  bool stock = false;               // never deleted, not counted
  BrushData brush;
  PenData pen;
  FontData font;
  BitmapData bitmap;
  RegionData region;
  DcData dc;
  ~GdiObject();
};

GdiObject* FindGdi(HGDIOBJ handle, GdiKind kind);
GdiObject* FindGdiAny(HGDIOBJ handle);
DcData* FindDc(HDC dc);
HDC NewWindowDc(HWND window, bool paint_dc, const PixelRegion& paint_area);
void FreeDc(HDC dc);
// Releases every DC still held for a window that is going away.
void ReleaseDcsOfWindow(HWND window);
HFONT DefaultGuiFont();
HRGN NewRegion(const PixelRegion& region);
COLORREF BrushColour(const GdiObject& brush, const DcData& dc);
// A brush from a class's hbrBackground, where (HBRUSH)(COLOR_x + 1) names a system colour.
GdiObject* ResolveBrush(HBRUSH brush);

bool ResolveDrawTarget(HDC dc, DrawTarget* target);
// A cairo context on the target of `dc` (resolved just before), clipped, with DC coordinates
// as user space and cairo's default state; the DC keeps it for its next call on the same
// target. Every BeginDraw is paired with an EndDraw.
cairo_t* BeginDraw(HDC dc, const DrawTarget& target);
void EndDraw(cairo_t* cr, const DrawTarget& target, const RECT& dc_bounds);
void SetSourceColour(cairo_t* cr, COLORREF colour);
// Sets `count` 32-bit pixels from `out` on to `pixel`.
void FillPixels(std::uint32_t* out, std::size_t count, std::uint32_t pixel);
// Root-window pixels whose content changed (for the display).
void NoteRootChanged(HWND root, const RECT& root_rect);

}  // namespace win32
