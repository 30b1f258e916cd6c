/*
 * Checks the drawing layer by what can be observed: pixels read back, return values, live object
 * counts and measured text sizes. Most tests draw on a MemoryCanvas, while AlphaSource supplies
 * blend sources with exact alpha values. Text widths and line breaks are compared with CairoWidth,
 * which asks cairo directly, and with LinesMeasuredWhole, a slow wrapper built on it. A test that
 * selects its own pen, brush or font puts the old one back before the canvas goes away, because
 * the canvas restores its bitmap only.
 */
#include <cairo.h>

#include <cmath>
#include <cstring>

#include "platform/runtime/gbk.h"
#include "platform/win32/codepage.h"
#include "tests/platform/win32/window_fixture.h"

using namespace wintest;

namespace {

// A memory DC with a w x h bitmap filled with one colour, released on scope exit.
struct MemoryCanvas {
  HDC dc;
  HBITMAP bitmap;
  // The bitmap the new DC started with; it has to go back in before ours can be deleted.
  HGDIOBJ previous;
  MemoryCanvas(int w, int h, COLORREF fill) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    previous = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    // FillRect takes the brush as an argument and never selects it, so it can be deleted at once.
    DeleteObject(brush);
  }
  ~MemoryCanvas() {
    // The order matters: a bitmap still selected into a DC refuses deletion and would stay in the
    // live object count.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

// A 32-bit top-down DIB whose pixels are given premultiplied (0xAARRGGBB).
struct AlphaSource {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
  // The pixel is stored as given, so for per-pixel alpha the caller must already have scaled the
  // colours: half-transparent blue is 0x80000080, not 0x800000FF.
  AlphaSource(int w, int h, std::uint32_t pixel) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height puts the top row first in memory.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Rows of 32-bit pixels need no padding, so the whole bitmap is one run of w * h values.
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < w * h; ++i) pixels[i] = pixel;
    previous = SelectObject(dc, bitmap);
  }
  ~AlphaSource() {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// A COLORREF keeps red in the lowest byte: shift 0 is red, 8 green and 16 blue, the reverse of the
// DIB pixels above.
int Channel(COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

}  // namespace

TEST_F(WindowTest, LiveObjectCountReturnsToTheStartAfterCreateDeleteCycles) {
  // Counted relative to the start, since objects from elsewhere may already be alive.
  int start = win32::LiveGdiObjectCount();
  for (int round = 0; round < 3; ++round) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "Arial");
    HRGN rgn = CreateRectRgn(0, 0, 5, 5);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);
    // Brush, pen, font, region, DC and bitmap make six; the memory DC counts as well.
    EXPECT_EQ(win32::LiveGdiObjectCount(), start + 6);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    // The refusal must leave the bitmap intact, because the loop below expects to delete it
    // successfully once it is deselected.
    EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap stays";
    SelectObject(dc, old_bitmap);
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(font),
                           static_cast<HGDIOBJ>(rgn), static_cast<HGDIOBJ>(bitmap)})
      EXPECT_TRUE(DeleteObject(object));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteObject(brush)) << "deleted handles are stale";
  }
  EXPECT_EQ(win32::LiveGdiObjectCount(), start);
  // Deleting a stock object reports success but does nothing, so shared code can delete any brush
  // it was handed.
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(win32::LiveGdiObjectCount(), start) << "stock objects are not counted";
  HWND top = Top(0, 0, 10, 10);
  HDC window_dc = GetDC(top);
  // A window DC counts as live from GetDC until ReleaseDC.
  EXPECT_EQ(win32::LiveGdiObjectCount(), start + 1);
  ReleaseDC(top, window_dc);
  EXPECT_EQ(win32::LiveGdiObjectCount(), start);
}

TEST_F(WindowTest, BitBltAndStretchBltCopyPixels) {
  MemoryCanvas source(4, 4, RGB(10, 20, 30));
  // One odd pixel in the corner shows where the copy landed and how far it was stretched.
  SetPixel(source.dc, 0, 0, RGB(200, 0, 0));
  MemoryCanvas target(16, 16, RGB(255, 255, 255));
  // All rows draw on the same target. The copy covers 2 to 5 and the stretch 8 to 15 on both axes,
  // so they never overlap. Stretching 4 pixels to 8 turns the corner into the block from (8, 8) to
  // (9, 9), hence the probe at (9, 9).
  struct Case {
    const char* name;
    bool stretch;
    int x, y, w, h;
    POINT probe;
    COLORREF expected;
  } cases[] = {
      {"copy keeps the corner", false, 2, 2, 4, 4, {2, 2}, RGB(200, 0, 0)},
      {"copy body", false, 2, 2, 4, 4, {5, 5}, RGB(10, 20, 30)},
      {"copy stays in its box", false, 2, 2, 4, 4, {6, 6}, RGB(255, 255, 255)},
      {"stretch doubles the corner", true, 8, 8, 8, 8, {9, 9}, RGB(200, 0, 0)},
      {"stretch body", true, 8, 8, 8, 8, {14, 14}, RGB(10, 20, 30)},
  };
  for (const Case& c : cases) {
    if (c.stretch) StretchBlt(target.dc, c.x, c.y, c.w, c.h, source.dc, 0, 0, 4, 4, SRCCOPY);
    else BitBlt(target.dc, c.x, c.y, c.w, c.h, source.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(target.At(c.probe.x, c.probe.y), c.expected) << c.name;
  }
  // SRCCOPY needs a source; without one the call fails and leaves the target alone.
  EXPECT_FALSE(BitBlt(target.dc, 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY));
  EXPECT_FALSE(StretchBlt(target.dc, 0, 0, 16, 16, source.dc, 0, 0, 100000, 100000, SRCCOPY)) << "refused, not a crash";
  // DSTINVERT reads no source, so the huge box is merely cut down to the 16 x 16 target.
  EXPECT_TRUE(BitBlt(target.dc, 0, 0, 100000, 100000, source.dc, 0, 0, DSTINVERT)) << "only the target's pixels are touched";
  EXPECT_TRUE(BitBlt(target.dc, 12, 12, 100000, 100000, source.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(target.At(12, 12), RGB(200, 0, 0));
  // The body colour (10, 20, 30) inverted exactly once. This also shows that the refused calls
  // drew nothing and that the copy at (12, 12) did not reach back here.
  EXPECT_EQ(target.At(5, 5), RGB(245, 235, 225));
}

// Copies that read their source in place must read what was there before the copy began,
// keep to the clip, and give what lies outside the source bitmap as transparent black.
// The source holds RGB(x, y, 0) at (x, y) for x, y < 6.
TEST_F(WindowTest, CopiesReadTheOldSourceAndKeepToTheClip) {
  // Since each source pixel names its own position, the expected colour tells which pixel was
  // read. Shifting right by one must put (3, 0) at (4, 0); copying in place from left to right
  // would smear column 0 along the row and give black. With sx at -2, target x 0 reads source x
  // -2, which is outside, and target x 3 reads source x 1.
  struct Case {
    const char* name;
    bool same_dc;
    bool blend;  // AlphaBlend with per-pixel alpha rather than BitBlt
    int x, y, sx, sy;
    RECT clip;  // in the target; empty for none
    POINT probe;
    COLORREF expected;
  } cases[] = {
      {"shift right onto itself", true, false, 1, 0, 0, 0, {}, {4, 0}, RGB(3, 0, 0)},
      {"shift left onto itself", true, false, 0, 0, 1, 0, {}, {3, 0}, RGB(4, 0, 0)},
      {"shift down onto itself", true, false, 0, 1, 0, 0, {}, {2, 4}, RGB(2, 3, 0)},
      {"blend down onto itself", true, true, 0, 1, 0, 0, {}, {2, 4}, RGB(2, 3, 0)},
      {"apart on one bitmap", true, false, 0, 6, 0, 0, {}, {1, 7}, RGB(1, 1, 0)},
      {"clip keeps the rest", false, false, 0, 0, 0, 0, {0, 0, 2, 8}, {3, 0}, RGB(9, 9, 9)},
      {"clip lets its part through", false, false, 0, 0, 0, 0, {0, 0, 2, 8}, {1, 0}, RGB(1, 0, 0)},
      {"outside the source is transparent", false, false, 0, 0, -2, 0, {}, {0, 0}, RGB(0, 0, 0)},
      {"source inside after the outside part", false, false, 0, 0, -2, 0, {}, {3, 0}, RGB(1, 0, 0)},
  };
  for (const Case& c : cases) {
    // Built anew for each case, because copies within one DC overwrite their own source.
    MemoryCanvas source(8, 8, RGB(9, 9, 9));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) SetPixel(source.dc, x, y, RGB(x, y, 0));
    MemoryCanvas other(8, 8, RGB(9, 9, 9));
    HDC target = c.same_dc ? source.dc : other.dc;
    if (c.clip.right > c.clip.left) IntersectClipRect(target, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
    if (c.blend) {
      // Constant alpha is full, so the result depends on the canvas pixels themselves counting as
      // opaque; otherwise the old target colour would show through.
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      EXPECT_TRUE(AlphaBlend(target, c.x, c.y, 5, 5, source.dc, c.sx, c.sy, 5, 5, blend)) << c.name;
    } else {
      EXPECT_TRUE(BitBlt(target, c.x, c.y, 5, 5, source.dc, c.sx, c.sy, SRCCOPY)) << c.name;
    }
    // GetPixel reports no colour for a point outside the clip, and one case probes exactly there.
    SelectClipRgn(target, nullptr);
    EXPECT_EQ(GetPixel(target, c.probe.x, c.probe.y), c.expected) << c.name;
  }
}

// A DC keeps its drawing context between calls; a clip or origin changed between them still counts.
TEST_F(WindowTest, ClipAndOriginChangedBetweenDrawsAreHonoured) {
  MemoryCanvas canvas(10, 10, RGB(255, 255, 255));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old_brush = SelectObject(canvas.dc, red);
  HGDIOBJ old_pen = SelectObject(canvas.dc, GetStockObject(NULL_PEN));
  // Drawn before any clip or origin is set, so the DC already has a drawing context when they
  // change.
  Rectangle(canvas.dc, 0, 0, 2, 2);
  IntersectClipRect(canvas.dc, 0, 0, 5, 10);
  // The box reaches to x 9 but the clip ends before 5, so x 4 is painted and x 6 is not.
  Rectangle(canvas.dc, 0, 4, 10, 6);
  SelectClipRgn(canvas.dc, nullptr);
  SetViewportOrgEx(canvas.dc, 3, 0, nullptr);
  Rectangle(canvas.dc, 0, 8, 1, 9);
  // GetPixel takes logical coordinates too: with the origin still at 3, reading (0, 8) would look
  // at device pixel (3, 8).
  SetViewportOrgEx(canvas.dc, 0, 0, nullptr);
  SelectObject(canvas.dc, old_pen);
  SelectObject(canvas.dc, old_brush);
  DeleteObject(red);
  EXPECT_EQ(canvas.At(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(4, 4), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(6, 4), RGB(255, 255, 255)) << "outside the new clip";
  EXPECT_EQ(canvas.At(3, 8), RGB(255, 0, 0)) << "the origin moved the last shape";
  EXPECT_EQ(canvas.At(0, 8), RGB(255, 255, 255));
}

TEST_F(WindowTest, AlphaBlendFollowsPremultipliedSourceAlpha) {
  struct Case {
    const char* name;
    std::uint32_t source;
    BYTE constant;
    BYTE format;
    // Worked for half alpha over white: the target keeps 255 * (1 - 128/255) = 127 in every
    // channel, and blue adds its premultiplied 128 to reach 255. A constant alpha of 128 scales an
    // opaque source to the same values. With format 0 the alpha byte is ignored, so 0x000000FF is
    // solid blue.
    int red, green, blue;
  } cases[] = {
      {"opaque source replaces", 0xFF0000FFu, 255, AC_SRC_ALPHA, 0, 0, 255},
      {"half alpha premultiplied", 0x80000080u, 255, AC_SRC_ALPHA, 127, 127, 255},
      {"transparent source leaves", 0x00000000u, 255, AC_SRC_ALPHA, 255, 255, 255},
      {"constant alpha halves", 0xFF0000FFu, 128, AC_SRC_ALPHA, 127, 127, 255},
      {"constant alpha zero leaves", 0xFF0000FFu, 0, AC_SRC_ALPHA, 255, 255, 255},
      {"no per-pixel alpha is opaque", 0x000000FFu, 255, 0, 0, 0, 255},
      {"no per-pixel alpha, half constant", 0x000000FFu, 128, 0, 127, 127, 255},
  };
  for (const Case& c : cases) {
    AlphaSource source(2, 2, c.source);
    MemoryCanvas target(2, 2, RGB(255, 255, 255));
    BLENDFUNCTION blend{AC_SRC_OVER, 0, c.constant, c.format};
    EXPECT_TRUE(AlphaBlend(target.dc, 0, 0, 2, 2, source.dc, 0, 0, 2, 2, blend)) << c.name;
    COLORREF got = target.At(1, 1);
    // The tolerance of 2 leaves room for rounding when the two alphas are multiplied.
    EXPECT_NEAR(Channel(got, 0), c.red, 2) << c.name;
    EXPECT_NEAR(Channel(got, 8), c.green, 2) << c.name;
    EXPECT_NEAR(Channel(got, 16), c.blue, 2) << c.name;
  }
  AlphaSource source(2, 2, 0xFF000000u);
  MemoryCanvas target(2, 2, 0);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // A 2 x 2 box from (1, 1) runs past the 2 x 2 source. AlphaBlend refuses that, whereas BitBlt
  // fills the outside part with black.
  EXPECT_FALSE(AlphaBlend(target.dc, 0, 0, 2, 2, source.dc, 1, 1, 2, 2, blend)) << "source outside its bitmap";
}

TEST_F(WindowTest, LinesAndRectanglesAreCrispAndLeaveOutTheEndPixel) {
  MemoryCanvas canvas(10, 10, RGB(255, 255, 255));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old_pen = SelectObject(canvas.dc, pen);
  MoveToEx(canvas.dc, 1, 1, nullptr);
  // The end point is left out, so this paints x 1 to 4. Exact black here and exact white in the
  // rows beside it rule out a line smeared in grey over two rows.
  LineTo(canvas.dc, 5, 1);
  EXPECT_EQ(canvas.At(1, 1), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(4, 1), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(5, 1), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(2, 0), RGB(255, 255, 255)) << "one pixel thick";
  EXPECT_EQ(canvas.At(2, 2), RGB(255, 255, 255));
  HGDIOBJ old_brush = SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
  // Right and bottom are exclusive: the outline runs from 3 to 7, and 8 stays untouched.
  Rectangle(canvas.dc, 3, 3, 8, 8);
  EXPECT_EQ(canvas.At(3, 3), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(7, 7), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(8, 8), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(5, 5), RGB(255, 255, 255)) << "a hollow brush leaves the inside";
  SelectObject(canvas.dc, old_brush);
  SelectObject(canvas.dc, old_pen);
  DeleteObject(pen);
}

TEST_F(WindowTest, RegionsCombineAndTestPoints) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  // CombineRgn writes into a region that already exists, so an empty one is made first and reused
  // for each mode.
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    // a covers 0 to 9 and b 5 to 14 on both axes. Their overlap is a single rectangle, hence
    // SIMPLEREGION; the other results have notches or holes. The point (12, 2) lies within the
    // bounding box of the union but in neither square, so a test against the box alone would fail.
    int mode;
    int kind;
    POINT inside, outside;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {6, 6}, {2, 2}},
      {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
      {RGN_DIFF, COMPLEXREGION, {2, 2}, {6, 6}},
      {RGN_XOR, COMPLEXREGION, {12, 12}, {6, 6}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind) << c.mode;
    EXPECT_TRUE(PtInRegion(out, c.inside.x, c.inside.y)) << c.mode;
    EXPECT_FALSE(PtInRegion(out, c.outside.x, c.outside.y)) << c.mode;
  }
  // The last two arguments are the full width and height of the corner ellipse, so the corners
  // have a radius of 10: (0, 0) is cut away while (20, 0) lies on the straight top edge.
  HRGN round = CreateRoundRectRgn(0, 0, 40, 40, 20, 20);
  EXPECT_FALSE(PtInRegion(round, 0, 0));
  EXPECT_TRUE(PtInRegion(round, 20, 0));
  EXPECT_TRUE(PtInRegion(round, 20, 20));
  for (HRGN r : {a, b, out, round}) DeleteObject(r);
}

TEST_F(WindowTest, ChineseTextLeavesInkInTheTextColour) {
  MemoryCanvas canvas(120, 30, RGB(255, 255, 255));
  SetBkMode(canvas.dc, TRANSPARENT);
  SetTextColor(canvas.dc, RGB(0, 0, 0));
  HGDIOBJ old_font = SelectObject(canvas.dc, GetStockObject(DEFAULT_GUI_FONT));
  const Text& text = GBK("查询完毕");
  TextOutA(canvas.dc, 2, 2, text.c_str(), static_cast<int>(text.size()));
  int dark = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x)
      if (Channel(canvas.At(x, y), 0) < 100) ++dark;
  EXPECT_GT(dark, 40) << "four characters of 12 px leave ink";
  SIZE size{};
  GetTextExtentPoint32A(canvas.dc, text.c_str(), static_cast<int>(text.size()), &size);
  EXPECT_NEAR(size.cx, 48, 4) << "a 12 px CJK character is about 12 px wide";
  // 30 pixels hold two characters of about 12 but not three, so four characters need at least two
  // lines. DT_CALCRECT measures without drawing.
  RECT box{0, 0, 30, 0};
  int height = DrawTextA(canvas.dc, text.c_str(), -1, &box, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GE(height, 2 * size.cy) << "wraps between Chinese characters";
  SelectObject(canvas.dc, old_font);
}

// A text's width in the default GUI font, measured whole by cairo itself.
int CairoWidth(const std::string& gbk) {
  // Nothing is drawn on it, so one pixel is enough; it is kept for all later calls.
  static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  double pixel_size = 0;
  cairo_set_font_face(cr, win32::GetFontFace(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), &pixel_size));
  cairo_set_font_size(cr, pixel_size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  // Hinted metrics round each advance to whole pixels, which lets the widths of single characters
  // add up to the width of the whole text.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, codepage::GbkToUtf8(gbk).c_str(), &extents);
  cairo_destroy(cr);
  // The advance, unlike the inked width, includes trailing spaces and the gaps around the glyphs.
  return static_cast<int>(std::round(extents.x_advance));
}

// Greedy wrapping that measures every candidate line whole: what wrapping by summed
// character widths has to agree with.
int LinesMeasuredWhole(const std::string& text, int width) {
  auto measure = CairoWidth;
int lines = 1;
  std::string line;
  for (std::size_t i = 0; i < text.size();) {
    // A byte from 0x81 up starts a two-byte character, which is a piece of its own since a line
    // may break on either side of it. A space is also its own piece; other single-byte characters
    // run together into a word.
    const bool wide = static_cast<unsigned char>(text[i]) >= 0x81;
    std::size_t end = i + (wide ? 2 : 1);
    if (!wide && text[i] != ' ')
      while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x81 && text[end] != ' ') ++end;
    std::string piece = text.substr(i, end - i);
    if (!line.empty() && measure(line + piece) > width) {
      ++lines;
      line.clear();
      // A space that no longer fits is swallowed by the break and does not open the next line.
      if (piece == " ") {
        i = end;
        continue;
      }
    }
    // Reached with an empty line, perhaps just cleared above: a word too wide for a full line is
    // cut between its characters.
    if (line.empty() && !wide && piece.size() > 1 && measure(piece) > width) {
      // At least one character is taken even if it is too wide, or the loop would never advance.
      // At 6 pixels a character and a width of 13, two are taken. The whole word is too wide, so
      // something is left over for the line counted next.
      std::size_t cut = 1;
      while (cut < piece.size() && measure(piece.substr(0, cut + 1)) <= width) ++cut;
      ++lines;
      i += cut;
      continue;
    }
    line += piece;
    i = end;
  }
  return lines;
}

TEST_F(WindowTest, WordWrapBreaksWhereMeasuringEachLineWholeWould) {
  MemoryCanvas canvas(10, 10, RGB(255, 255, 255));
  HGDIOBJ old_font = SelectObject(canvas.dc, GetStockObject(DEFAULT_GUI_FONT));
  const Text text = GBK("所属市区:北京 详细地址 Tavrel是一款集成了 固定电话 and mobile lookups, "
                        "averyveryverylongwordwithoutanyspaces 列车时刻表 end");
  // The height of one line; dividing the wrapped height by it gives the number of lines.
  SIZE line{};
  GetTextExtentPoint32A(canvas.dc, "x", 1, &line);
  // From barely one Chinese character per line up to several words, so that long words get cut at
  // the narrow widths.
  for (int width : {13, 30, 47, 64, 100, 150, 233, 400}) {
    RECT box{0, 0, width, 0};
    int height = DrawTextA(canvas.dc, text.c_str(), -1, &box, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(height / line.cy, LinesMeasuredWhole(text, width)) << "width " << width;
  }
  SIZE whole{};
  GetTextExtentPoint32A(canvas.dc, text.c_str(), static_cast<int>(text.size()), &whole);
  EXPECT_EQ(whole.cx, CairoWidth(text)) << "a text is as wide as its characters together";
  SelectObject(canvas.dc, old_font);
}

TEST_F(WindowTest, SimSunResolvesToTheInstalledCjkFont) {
  // This call takes the name in UTF-8, while CreateFontA below needs it in GBK; both must lead to
  // the same face.
  cairo_font_face_t* face = win32::ResolveFontFace("宋体", false, false);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(cairo_font_face_get_type(face), CAIRO_FONT_TYPE_FT);
  HFONT font = CreateFontA(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, GBK("宋体").c_str());
  double px = 0;
  // Compares pointers: the font has to share the resolved face, not hold an equal one.
  EXPECT_EQ(win32::GetFontFace(font, &px), face);
  // A negative height gives the character size directly in pixels, so -14 becomes 14.
  EXPECT_EQ(px, 14);
  DeleteObject(font);
}

TEST_F(WindowTest, DeviceCapsAndMulDivServeFontSizes) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  // 9 * 96 / 72 = 12; the minus sign asks for character height, as CreateFontA expects.
  EXPECT_EQ(-MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72), -12) << "9 points are 12 pixels";
  // -2.5 rounds away from zero, where plain integer division would give -2.
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  // A zero divisor is answered with -1 and does not trap.
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  DeleteDC(dc);
}
