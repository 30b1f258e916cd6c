// The pixel seam under the DCs, for the layer's own raster users (GDI+, displays,
// controls that show pictures). Not for the system's own code.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "platform/win32/win32.h"

namespace win32 {

// Where a DC draws. Every DC draws into a CAIRO_FORMAT_ARGB32 image surface: a window DC
// into its top-level window's kept surface, a memory DC into its selected bitmap.
// DC coordinate (x, y) is surface pixel (origin_x + x, origin_y + y). `clip` lists
// non-overlapping rectangles in surface pixels outside which nothing may be drawn; an
// empty list means nothing is visible.
struct DcTarget {
  cairo_surface_t* surface = nullptr;  // borrowed: valid while the DC and its bitmap live
  int origin_x = 0;
  int origin_y = 0;
  std::vector<RECT> clip;
  HWND window = nullptr;  // 0 for a memory DC
};

bool GetDcTarget(HDC dc, DcTarget* target);
// Clips `cr` (drawing in surface pixels) to the target's clip rectangles.
void ClipToTarget(cairo_t* cr, const DcTarget& target);
// Tells the display what changed, in DC coordinates, after drawing outside the layer's own calls.
void NoteSurfaceChanged(HDC dc, const RECT& dc_rect);

// The bitmap's pixels (borrowed), or null for a handle that is not a live bitmap.
cairo_surface_t* GetBitmapSurface(HBITMAP bitmap);
// Wraps `surface` (an ARGB32 image surface) as a counted bitmap; takes a reference.
HBITMAP CreateBitmapFromSurface(cairo_surface_t* surface);

// Brushes, pens, fonts, bitmaps, regions and DCs not yet deleted or released.
// Stock objects and system-colour brushes do not count.
int LiveGdiObjectCount();

// The font's face (borrowed, lives as long as the font) and its em size in pixels.
// Null for a handle that is not a font.
cairo_font_face_t* GetFontFace(HFONT font, double* pixel_size);
// A face by family name through the process's font configuration ("宋体", "SimSun",
// "MS Shell Dlg" resolve to the installed CJK font). `family_utf8` is UTF-8. Cached; never null.
cairo_font_face_t* ResolveFontFace(const std::string& family_utf8, bool bold, bool italic);
// The font a DC has selected (the default GUI font when none was).
HFONT GetDcFont(HDC dc);
COLORREF GetDcTextColor(HDC dc);

// A top-level window's kept surface (borrowed; null for a child or a handle that is not
// a window). Its size is the window's.
cairo_surface_t* GetWindowSurface(HWND top);

}  // namespace win32
