// GDI objects: brushes, pens, fonts, bitmaps, regions and DCs, with a live count.
#include "platform/win32/gdi_objects.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/win32/handle_table.h"
#include "platform/win32/surface.h"
#include "platform/win32/window_tree.h"

namespace win32 {
namespace {

// Keeps brushes, pens, fonts, bitmaps, regions and DCs as GdiObject records in one handle table,
// and implements the Win32 calls that create, select, query and delete them. A creator fills a
// record and AddObject turns it into a handle; later calls look the handle up again and check its
// kind. DCs hold handles to their selected objects, and a bitmap also points back to its DC, so
// SelectObject and FreeDc must keep both sides in step. Stock objects are built once on first
// need, sit in the same table and are subtracted from the live count. An object has to be selected
// out of its DC before DeleteObject will remove it.
HandleTable<GdiObject>& table() {
  static auto* instance = new HandleTable<GdiObject>(0x47);
  return *instance;
}

std::uint64_t Key(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }
void* AsHandle(std::uint64_t value) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value)); }

// Grows with each stock object added and is never lowered, because DeleteObject leaves stock
// objects in the table. LiveGdiObjectCount depends on that.
int& stock_count() {
  static int count = 0;
  return count;
}

HGDIOBJ AddObject(std::unique_ptr<GdiObject> object) {
  // The stock flag is read before the move on the next line, which leaves `object` empty.
  if (object->stock) ++stock_count();
  return AsHandle(table().Add(std::move(object)));
}

std::unique_ptr<GdiObject> NewObject(GdiKind kind, bool stock = false) {
  auto object = std::make_unique<GdiObject>();
  object->kind = kind;
  object->stock = stock;
  return object;
}

HGDIOBJ NewBrush(COLORREF colour, bool hollow, bool stock, bool dc_brush = false) {
  auto object = NewObject(GdiKind::brush, stock);
  object->brush = BrushData{colour, hollow, dc_brush};
  return AddObject(std::move(object));
}

HGDIOBJ NewPen(int style, int width, COLORREF colour, bool stock, bool dc_pen = false) {
  auto object = NewObject(GdiKind::pen, stock);
  // A width of 0 or less becomes 1, so CreatePen with width 0 gives a one-pixel pen, and
  // GetObjectA reports 1 for it.
  object->pen = PenData{style, std::max(1, width), colour, dc_pen};
  return AddObject(std::move(object));
}

HGDIOBJ NewFont(const LOGFONTA& logfont, bool stock);

// Handles to the shared objects. The first array is indexed by the stock constants, the second by
// COLOR_x; a slot that is not filled stays null.
struct StockObjects {
  HGDIOBJ objects[20] = {};
  HGDIOBJ system_colour_brushes[31] = {};
  HGDIOBJ one_pixel_bitmap = nullptr;
};

LOGFONTA DefaultLogfont() {
  LOGFONTA logfont{};
  logfont.lfHeight = -12;
  logfont.lfWeight = FW_NORMAL;
  logfont.lfCharSet = GB2312_CHARSET;
  static const char kSimSun[] = "\xCB\xCE\xCC\xE5";  // 宋体 in GBK
  // sizeof counts the terminator, so five bytes are copied: two double-byte characters and the
  // closing zero.
  std::memcpy(logfont.lfFaceName, kSimSun, sizeof kSimSun);
  return logfont;
}

// Builds the whole stock set on the first call and returns the same set from then on. Nothing
// called while it is being built may call stock() itself, since re-entering the initialisation of
// a function-local static is undefined. NewBrush, NewPen, NewFont and GetSysColor keep to this.
StockObjects& stock() {
  static StockObjects* objects = [] {
    auto* made = new StockObjects();
    made->objects[WHITE_BRUSH] = NewBrush(RGB(255, 255, 255), false, true);
    made->objects[LTGRAY_BRUSH] = NewBrush(RGB(192, 192, 192), false, true);
    made->objects[GRAY_BRUSH] = NewBrush(RGB(128, 128, 128), false, true);
    made->objects[DKGRAY_BRUSH] = NewBrush(RGB(64, 64, 64), false, true);
    made->objects[BLACK_BRUSH] = NewBrush(RGB(0, 0, 0), false, true);
    made->objects[NULL_BRUSH] = NewBrush(0, true, true);
    made->objects[WHITE_PEN] = NewPen(PS_SOLID, 1, RGB(255, 255, 255), true);
    made->objects[BLACK_PEN] = NewPen(PS_SOLID, 1, RGB(0, 0, 0), true);
    made->objects[NULL_PEN] = NewPen(PS_NULL, 1, 0, true);
    // One font object serves seven stock indexes, so GetStockObject returns the same handle for
    // SYSTEM_FONT and DEFAULT_GUI_FONT.
    HGDIOBJ gui_font = NewFont(DefaultLogfont(), true);
    for (int index : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                      SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT})
      made->objects[index] = gui_font;
    // The white stored here is what GetObjectA reports; for drawing, BrushColour takes the colour
    // from the DC instead.
    made->objects[DC_BRUSH] = NewBrush(RGB(255, 255, 255), false, true, true);
    made->objects[DC_PEN] = NewPen(PS_SOLID, 1, 0, true, true);
    // Copies the GetSysColor values once, so a system colour brush and GetSysColor agree for the
    // same index.
    for (int i = 0; i < 31; ++i) made->system_colour_brushes[i] = NewBrush(GetSysColor(i), false, true);
    auto bitmap = NewObject(GdiKind::bitmap, true);
    bitmap->bitmap.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    bitmap->bitmap.bits_per_pixel = 1;
    made->one_pixel_bitmap = AddObject(std::move(bitmap));
    return made;
  }();
  return *objects;
}

HGDIOBJ NewFont(const LOGFONTA& logfont, bool stock_font) {
  auto object = NewObject(GdiKind::font, stock_font);
  object->font.logfont = logfont;
  // A caller's LOGFONTA may fill all of lfFaceName without a terminator, and the name is read as a
  // C string on the next line.
  object->font.logfont.lfFaceName[LF_FACESIZE - 1] = 0;
  std::string family = codepage::GbkToUtf8(object->font.logfont.lfFaceName);
  if (family.empty()) family = "SimSun";
  // Weight is reduced to bold or not: FW_BOLD (700) picks the bold face, FW_MEDIUM (500) the
  // regular one. The full weight stays in the stored LOGFONTA.
  object->font.face = ResolveFontFace(family, logfont.lfWeight >= FW_SEMIBOLD, logfont.lfItalic != 0);
  // Heights follow the SDK: negative is the em in pixels, positive the cell, which for the
  // fonts the layouts name is the em as well; 0 is the default size.
  LONG height = logfont.lfHeight;
  // Both -16 and 16 give 16 pixels.
  object->font.pixel_size = height == 0 ? 12 : std::abs(height);
  return AddObject(std::move(object));
}

// Walks the whole table and compares the handle with what each DC has selected. Brushes, pens and
// fonts carry no back pointer to their DCs, so there is no shorter way to tell.
bool SelectedSomewhere(HGDIOBJ handle) {
  bool selected = false;
  table().ForEach([&](std::uint64_t, const GdiObject& object) {
    if (object.kind != GdiKind::dc) return;
    const DcState& state = object.dc.state;
    selected |= state.brush == handle || state.pen == handle || state.font == handle || state.bitmap == handle;
  });
  return selected;
}

}  // namespace

// Only a bitmap owns a cairo surface reference. A font's face is borrowed from the face cache and
// must not be destroyed here, and a DC's kept context is released by its own destructor.
GdiObject::~GdiObject() {
  if (kind == GdiKind::bitmap && bitmap.surface) cairo_surface_destroy(bitmap.surface);
}

GdiObject* FindGdiAny(HGDIOBJ handle) { return table().Find(Key(handle)); }

// The kind check makes a valid handle of the wrong type fail like an unknown one: a pen passed
// where a brush is expected gives null.
GdiObject* FindGdi(HGDIOBJ handle, GdiKind kind) {
  GdiObject* object = FindGdiAny(handle);
  return object && object->kind == kind ? object : nullptr;
}

DcData* FindDc(HDC dc) {
  GdiObject* object = FindGdi(dc, GdiKind::dc);
  return object ? &object->dc : nullptr;
}

// Starts a DC with stock objects selected, so the first SelectObject has a real handle to return.
// Colours and modes come from the DcState initialisers. Only a memory DC gets a bitmap, the shared
// 1x1 one, because a window DC draws to its window.
static DcState DefaultDcState(bool memory) {
  StockObjects& objects = stock();
  DcState state;
  state.brush = objects.objects[WHITE_BRUSH];
  state.pen = objects.objects[BLACK_PEN];
  state.font = objects.objects[SYSTEM_FONT];
  state.bitmap = memory ? objects.one_pixel_bitmap : nullptr;
  return state;
}

HDC NewWindowDc(HWND window, bool paint_dc, const PixelRegion& paint_area) {
  auto object = NewObject(GdiKind::dc);
  object->dc.window = window;
  object->dc.paint_dc = paint_dc;
  object->dc.paint_area = paint_area;
  object->dc.state = DefaultDcState(false);
  return static_cast<HDC>(AddObject(std::move(object)));
}

void FreeDc(HDC dc) {
  GdiObject* object = FindGdi(dc, GdiKind::dc);
  if (!object) return;
  // Must come before the removal, which destroys the state holding the bitmap handle. Without it
  // the bitmap would still name a dead DC, and SelectObject would refuse it everywhere else.
  if (GdiObject* bitmap = FindGdi(object->dc.state.bitmap, GdiKind::bitmap)) bitmap->bitmap.selected_in = nullptr;
  table().Remove(Key(dc));
}

void ReleaseDcsOfWindow(HWND window) {
  // Handles are gathered first because the scan passes const objects; the second loop changes them
  // through FindDc. Memory DCs are skipped, as they belong to no window.
  std::vector<HDC> held;
  table().ForEach([&](std::uint64_t handle, const GdiObject& object) {
    if (object.kind == GdiKind::dc && !object.dc.memory && object.dc.window == window)
      held.push_back(static_cast<HDC>(AsHandle(handle)));
  });
  // The DCs stay counted until released, so a missing ReleaseDC still shows; they just stop drawing.
  for (HDC dc : held) FindDc(dc)->window = nullptr;
}

HRGN NewRegion(const PixelRegion& region) {
  auto object = NewObject(GdiKind::region);
  object->region.region = region;
  return static_cast<HRGN>(AddObject(std::move(object)));
}

HFONT DefaultGuiFont() { return static_cast<HFONT>(stock().objects[DEFAULT_GUI_FONT]); }

// DC_BRUSH is one shared object, yet it can paint a different colour in each DC because the colour
// lives in the DC state.
COLORREF BrushColour(const GdiObject& brush, const DcData& dc) {
  return brush.brush.dc_brush ? dc.state.dc_brush_color : brush.brush.color;
}

GdiObject* ResolveBrush(HBRUSH brush) {
  std::uintptr_t value = reinterpret_cast<std::uintptr_t>(brush);
  // Small values are COLOR_x + 1, not handles: COLOR_WINDOW is 5, so (HBRUSH)6 reads entry 5, the
  // white brush. This relies on real brush handles never falling between 1 and 31.
  if (value >= 1 && value <= 31) return FindGdiAny(stock().system_colour_brushes[value - 1]);
  return FindGdi(brush, GdiKind::brush);
}

// The stock set comes to 44 objects once built, so a table of 47 entries counts as 3. Before
// anything has needed the stock set, both numbers leave it out.
int LiveGdiObjectCount() { return table().LiveCount() - stock_count(); }

}  // namespace win32

using namespace win32;

HGDIOBJ WINAPI GetStockObject(int index) {
  // An index in range can still give null, as DEFAULT_PALETTE does, because no palette object is
  // made.
  if (index < 0 || index >= 20) return nullptr;
  return stock().objects[index];
}

HBRUSH WINAPI GetSysColorBrush(int index) {
  if (index < 0 || index >= 31) return nullptr;
  return static_cast<HBRUSH>(stock().system_colour_brushes[index]);
}

// A fixed palette that the stock brushes are built from. An index without a case returns 0, which
// a caller cannot tell from black.
DWORD WINAPI GetSysColor(int index) {
  switch (index) {
    case COLOR_SCROLLBAR: return RGB(212, 208, 200);
    case COLOR_BACKGROUND: return RGB(58, 110, 165);
    case COLOR_ACTIVECAPTION: return RGB(10, 36, 106);
    case COLOR_INACTIVECAPTION: return RGB(128, 128, 128);
    case COLOR_MENU: return RGB(212, 208, 200);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_ACTIVEBORDER: return RGB(212, 208, 200);
    case COLOR_INACTIVEBORDER: return RGB(212, 208, 200);
    case COLOR_APPWORKSPACE: return RGB(128, 128, 128);
    case COLOR_HIGHLIGHT: return RGB(10, 36, 106);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(212, 208, 200);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_INACTIVECAPTIONTEXT: return RGB(212, 208, 200);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(64, 64, 64);
    case COLOR_3DLIGHT: return RGB(212, 208, 200);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    case COLOR_HOTLIGHT: return RGB(0, 0, 128);
    case COLOR_GRADIENTACTIVECAPTION: return RGB(166, 202, 240);
    case COLOR_GRADIENTINACTIVECAPTION: return RGB(192, 192, 192);
    case COLOR_MENUHILIGHT: return RGB(10, 36, 106);
    case COLOR_MENUBAR: return RGB(212, 208, 200);
    default: return 0;
  }
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
  // A COLORREF keeps flags in its top byte; only the RGB part is kept, so 0x020000FF is stored as
  // 0x000000FF, plain red.
  return static_cast<HBRUSH>(NewBrush(colour & 0x00FFFFFF, false, false));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* logbrush) {
  if (!logbrush) return nullptr;
  // BS_NULL makes a hollow brush; every other style is stored as a solid brush of lbColor.
  return static_cast<HBRUSH>(NewBrush(logbrush->lbColor & 0x00FFFFFF, logbrush->lbStyle == BS_NULL, false));
}

HPEN WINAPI CreatePen(int style, int width, COLORREF colour) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  return static_cast<HPEN>(NewPen(style, width, colour & 0x00FFFFFF, false));
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* logfont) {
  if (!logfont) return nullptr;
  return static_cast<HFONT>(NewFont(*logfont, false));
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision,
                         DWORD clip_precision, DWORD quality, DWORD pitch_and_family, LPCSTR face) {
  LOGFONTA logfont{};
  logfont.lfHeight = height;
  logfont.lfWidth = width;
  logfont.lfEscapement = escapement;
  logfont.lfOrientation = orientation;
  logfont.lfWeight = weight;
  // The flags are compared with zero before narrowing, since a plain cast to BYTE would turn 256
  // into 0.
  logfont.lfItalic = static_cast<BYTE>(italic != 0);
  logfont.lfUnderline = static_cast<BYTE>(underline != 0);
  logfont.lfStrikeOut = static_cast<BYTE>(strike_out != 0);
  logfont.lfCharSet = static_cast<BYTE>(charset);
  logfont.lfOutPrecision = static_cast<BYTE>(out_precision);
  logfont.lfClipPrecision = static_cast<BYTE>(clip_precision);
  logfont.lfQuality = static_cast<BYTE>(quality);
  logfont.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
  // Copies at most 31 bytes into a zeroed struct, so the last byte stays zero and a long name is
  // cut but still terminated.
  if (face) std::strncpy(logfont.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&logfont);
}

// Pixels filled with `pixel`, written once: a surface cairo makes is zeroed first.
// wmemset stores 32-bit units here as fast as the C library can.
static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
// `count` is in pixels, not bytes. The assertion above stops the build where wchar_t is not 32
// bits wide, as wmemset would then write units of the wrong size.
void win32::FillPixels(std::uint32_t* out, std::size_t count, std::uint32_t pixel) {
  std::wmemset(reinterpret_cast<wchar_t*>(out), static_cast<wchar_t>(pixel), count);
}

// Makes an ARGB32 surface over malloc'd pixels, opaque black unless told otherwise. The surface
// frees the pixels when its last reference goes, so callers manage the surface alone.
static cairo_surface_t* NewPixels(int width, int height, std::uint32_t pixel = 0xFF000000u) {
  // The product is taken in 64 bits so that large sizes cannot wrap past the limit. 8192 x 8192 is
  // exactly the limit and passes, at 256 MiB.
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > 64LL * 1024 * 1024) return nullptr;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  const std::size_t count = static_cast<std::size_t>(stride / 4) * static_cast<std::size_t>(height);
  auto* pixels = static_cast<std::uint32_t*>(std::malloc(count * 4));
  if (!pixels) return nullptr;
  win32::FillPixels(pixels, count, pixel);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                                 CAIRO_FORMAT_ARGB32, width, height, stride);
  static cairo_user_data_key_t owned_pixels;
  // Attaching the pixels as user data hands them to the surface. If either check fails the surface
  // does not own them, so they are freed by hand, after the surface that points at them.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &owned_pixels, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    std::free(pixels);
    return nullptr;
  }
  return surface;
}

// Adds a reference of its own, so the caller still owns and must release the one it passed. Other
// surface types and formats are refused, because the pixel code here works on 32-bit image rows.
HBITMAP win32::CreateBitmapFromSurface(cairo_surface_t* surface) {
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    return nullptr;
  auto object = NewObject(GdiKind::bitmap);
  object->bitmap.surface = cairo_surface_reference(surface);
  return static_cast<HBITMAP>(AddObject(std::move(object)));
}

// Takes over the caller's reference instead of adding one, unlike CreateBitmapFromSurface. A null
// surface gives a null handle, so a failed NewPixels can be passed straight in.
static HBITMAP AdoptPixels(cairo_surface_t* surface, int bits_per_pixel) {
  if (!surface) return nullptr;
  auto object = NewObject(GdiKind::bitmap);
  object->bitmap.surface = surface;
  object->bitmap.bits_per_pixel = bits_per_pixel;
  return static_cast<HBITMAP>(AddObject(std::move(object)));
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC, int width, int height) {
  // A zero size yields the shared stock bitmap, which the caller may pass to DeleteObject without
  // effect. Negative sizes fail in NewPixels.
  if (width == 0 || height == 0) return static_cast<HBITMAP>(stock().one_pixel_bitmap);
  return AdoptPixels(NewPixels(width, height), 32);
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bit_count, const void* bits) {
  if (planes != 1) return nullptr;
  if (width == 0 || height == 0) return static_cast<HBITMAP>(stock().one_pixel_bitmap);
  cairo_surface_t* surface = NewPixels(width, height);
  if (!surface) return nullptr;
  if (bits) {
    // Cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards,
    // or it may work from stale contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const auto* source = static_cast<const unsigned char*>(bits);
    // A 1-bit row of 17 pixels takes (17 + 15) / 16 * 2 = 4 bytes; a 24-bit row of 3 pixels takes
    // (72 + 15) / 16 * 2 = 10, one of them padding.
    int source_stride = ((width * static_cast<int>(bit_count) + 15) / 16) * 2;  // rows are WORD-aligned
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
      const unsigned char* in = source + y * source_stride;
      for (int x = 0; x < width; ++x) {
        // 32-bit pixels are copied unchanged, alpha included. 24-bit ones are stored blue, green,
        // red and become opaque. For 1-bit data the leftmost pixel is the high bit: x = 10 tests
        // byte 1 with mask 0x20, and a set bit is white.
        if (bit_count == 32) std::memcpy(&row[x], in + x * 4, 4);
        else if (bit_count == 24) row[x] = 0xFF000000u | (in[x * 3 + 2] << 16) | (in[x * 3 + 1] << 8) | in[x * 3];
        else if (bit_count == 1) row[x] = (in[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFFu : 0xFF000000u;
      }
    }
    cairo_surface_mark_dirty(surface);
  }
  return AdoptPixels(surface, static_cast<int>(bit_count));
}

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE section, DWORD) {
  // Cleared first so that every failure below leaves the caller with null rather than an old
  // pointer.
  if (bits) *bits = nullptr;
  if (!info || section) return nullptr;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  // Only top-down 32-bit rows can share memory with the pixel surface.
  if (header.biBitCount != 32 || header.biHeight >= 0 || header.biWidth <= 0 ||
      (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS))
    return nullptr;
  // Zeroed as pixels of our own: a surface cairo clears itself it would take as still clear
  // and skip reading what the caller writes.
  cairo_surface_t* surface = NewPixels(header.biWidth, -header.biHeight, 0);
  if (!surface) return nullptr;
  // The caller gets the surface's own memory, so what it writes is what the bitmap holds. The
  // pointer is good only while the surface lives.
  if (bits) *bits = cairo_image_surface_get_data(surface);
  return AdoptPixels(surface, 32);
}

// The surface is lent: a caller that needs it beyond the bitmap's life must take its own
// reference.
cairo_surface_t* win32::GetBitmapSurface(HBITMAP bitmap) {
  GdiObject* object = FindGdi(bitmap, GdiKind::bitmap);
  return object ? object->bitmap.surface : nullptr;
}

int WINAPI GetObjectA(HANDLE handle, int size, LPVOID out) {
  GdiObject* object = FindGdiAny(handle);
  if (!object) return 0;
  // Follows the GetObject contract: a null buffer asks for the size needed, a short buffer gets
  // only the leading bytes, and a size of zero or less copies nothing and returns 0.
  auto give = [&](const auto& value) -> int {
    int needed = static_cast<int>(sizeof value);
    if (!out) return needed;
    int copied = std::min(size, needed);
    if (copied <= 0) return 0;
    std::memcpy(out, &value, static_cast<std::size_t>(copied));
    return copied;
  };
  switch (object->kind) {
    case GdiKind::bitmap: {
      cairo_surface_t* surface = object->bitmap.surface;
      // bmBits below exposes the pixels directly, so pending cairo drawing has to reach them
      // first.
      cairo_surface_flush(surface);
      BITMAP info{0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
                  cairo_image_surface_get_stride(surface), 1, 32, cairo_image_surface_get_data(surface)};
      if (object->bitmap.bits_per_pixel == 1) info.bmBitsPixel = 1;
      return give(info);
    }
    case GdiKind::font: return give(object->font.logfont);
    case GdiKind::brush: return give(LOGBRUSH{static_cast<UINT>(object->brush.hollow ? BS_NULL : BS_SOLID), object->brush.color, 0});
    case GdiKind::pen:
      return give(LOGPEN{static_cast<UINT>(object->pen.style), POINT{object->pen.width, 0}, object->pen.color});
    default: return 0;
  }
}

DWORD WINAPI GetObjectType(HGDIOBJ handle) {
  GdiObject* object = FindGdiAny(handle);
  if (!object) return 0;
  switch (object->kind) {
    case GdiKind::brush: return OBJ_BRUSH;
    case GdiKind::pen: return OBJ_PEN;
    case GdiKind::font: return OBJ_FONT;
    case GdiKind::bitmap: return OBJ_BITMAP;
    case GdiKind::region: return OBJ_REGION;
    case GdiKind::dc: return object->dc.memory ? OBJ_MEMDC : OBJ_DC;
  }
  return 0;
}

HDC WINAPI CreateCompatibleDC(HDC dc) {
  // The DC passed in is only checked, and null is accepted; nothing is copied from it. The new DC
  // starts on the 1x1 stock bitmap, so a bitmap must be selected before it has a useful area to
  // draw on.
  if (dc && !FindDc(dc)) return nullptr;
  auto object = NewObject(GdiKind::dc);
  object->dc.memory = true;
  object->dc.state = DefaultDcState(true);
  return static_cast<HDC>(AddObject(std::move(object)));
}

BOOL WINAPI DeleteDC(HDC dc) {
  // FreeDc ignores a bad handle silently, so the check here is what produces the FALSE.
  if (!FindDc(dc)) return FALSE;
  FreeDc(dc);
  return TRUE;
}

// Stores the handle in the DC and returns the one it replaces, which the caller selects back
// before deleting its own object.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ handle) {
  DcData* data = FindDc(dc);
  GdiObject* object = FindGdiAny(handle);
  if (!data || !object) return nullptr;
  DcState& state = data->state;
  HGDIOBJ previous = nullptr;
  switch (object->kind) {
    case GdiKind::brush: previous = state.brush; state.brush = handle; return previous;
    case GdiKind::pen: previous = state.pen; state.pen = handle; return previous;
    case GdiKind::font: previous = state.font; state.font = handle; return previous;
    case GdiKind::bitmap: {
      if (!data->memory) return nullptr;
      // Must precede the next test, which would otherwise refuse the bitmap because this same DC
      // already holds it.
      if (state.bitmap == handle) return handle;
      if (object->bitmap.selected_in && !object->stock) return nullptr;  // one DC at a time
      previous = state.bitmap;
      // Frees the outgoing bitmap for other DCs. Stock bitmaps are never marked, since the 1x1 one
      // sits in many memory DCs at once.
      if (GdiObject* old = FindGdi(previous, GdiKind::bitmap)) old->bitmap.selected_in = nullptr;
      if (!object->stock) object->bitmap.selected_in = dc;
      state.bitmap = handle;
      return previous;
    }
    case GdiKind::region: {
      // A region is applied as the clip rather than kept as a selected object, so the result is
      // SelectClipRgn's integer code in a handle's type, not a previous handle.
      int kind = SelectClipRgn(dc, static_cast<HRGN>(handle));
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(kind));
    }
    case GdiKind::dc: return nullptr;
  }
  return nullptr;
}

HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type) {
  DcData* data = FindDc(dc);
  if (!data) return nullptr;
  switch (type) {
    case OBJ_BRUSH: return data->state.brush;
    case OBJ_PEN: return data->state.pen;
    case OBJ_FONT: return data->state.font;
    case OBJ_BITMAP: return data->state.bitmap;
    default: return nullptr;
  }
}

BOOL WINAPI DeleteObject(HGDIOBJ handle) {
  GdiObject* object = FindGdiAny(handle);
  // DCs are turned away because they have to go through DeleteDC, where FreeDc releases the
  // selected bitmap.
  if (!object || object->kind == GdiKind::dc) return FALSE;
  // Reports success without removing anything, so code that deletes every handle it was given
  // works with shared objects too.
  if (object->stock) return TRUE;
  // An object still selected into a DC stays: deleting it is the caller's fault, and the count shows it.
  if (SelectedSomewhere(handle)) return FALSE;
  table().Remove(Key(handle));
  return TRUE;
}
