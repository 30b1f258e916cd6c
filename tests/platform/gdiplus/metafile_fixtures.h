// Small metafiles written in memory for the metafile tests: an enhanced metafile of GDI
// records, EMF+ ones (dual and EMF+ only) and a placeable WMF. Every picture is 100 x 50
// pixels at 96 dpi (the WMF: 1000 x 500 units at 1000 per inch) and draws known colours
// at known places, listed beside each writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/gdiplus/image_fixtures.h"

namespace metafile_fixtures {

using Bytes = std::vector<std::uint8_t>;

// Little-endian fields appended in order.
struct Data {
  Bytes b;
  Data& u8(std::uint8_t v) { return b.push_back(v), *this; }
  Data& u16(std::uint16_t v) { return u8(v & 0xff).u8(v >> 8); }
  Data& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
  Data& u32(std::uint32_t v) { return u16(v & 0xffff).u16(v >> 16); }
  Data& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Data& f32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
  }
  Data& bytes(const Bytes& more) { return b.insert(b.end(), more.begin(), more.end()), *this; }
  Data& rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t bt) { return i32(l).i32(t).i32(r).i32(bt); }
  Data& rectf(float x, float y, float w, float h) { return f32(x).f32(y).f32(w).f32(h); }
};

constexpr std::uint32_t kRed = 0x0000ff, kGreen = 0x00ff00, kBlue = 0xff0000, kBlack = 0;  // COLORREF
constexpr std::uint32_t kStock = 0x80000000u, kNullBrush = 5, kNullPen = 8;

class EmfWriter {
 public:
  // The frame in hundredths of a millimetre; the reference device is 96 dpi.
  explicit EmfWriter(std::int32_t frame_right = 2646, std::int32_t frame_bottom = 1323, std::uint16_t handles = 8)
      : frame_right_(frame_right), frame_bottom_(frame_bottom), handles_(handles) {}

  EmfWriter& Record(std::uint32_t type, const Data& data = Data()) {
    Data r;
    r.u32(type).u32(static_cast<std::uint32_t>(8 + data.b.size())).bytes(data.b);
    records_.push_back(r.b);
    return *this;
  }
  // One EMF+ record in a comment of its own.
  EmfWriter& Plus(std::uint16_t type, std::uint16_t flags, Data data = Data()) {
    while (data.b.size() % 4) data.u8(0);  // records keep to four-byte boundaries
    Data plus;
    plus.u16(type).u16(flags).u32(static_cast<std::uint32_t>(12 + data.b.size())).u32(static_cast<std::uint32_t>(data.b.size())).bytes(data.b);
    Data comment;
    comment.u32(static_cast<std::uint32_t>(4 + plus.b.size())).u32(0x2B464D45).bytes(plus.b);
    return Record(70, comment);
  }
  EmfWriter& PlusHeader(bool dual) { return Plus(0x4001, dual ? 1 : 0, Data().u32(0xDBC01002).u32(1).i32(96).i32(96)); }

  Bytes Finish() {
    Record(14, Data().u32(0).u32(16).u32(20));
    Data header;
    std::size_t total = 88;
    for (const Bytes& r : records_) total += r.size();
    header.u32(1).u32(88).rect(0, 0, 99, 49).rect(0, 0, frame_right_, frame_bottom_);
    header.u32(0x464D4520).u32(0x10000).u32(static_cast<std::uint32_t>(total));
    header.u32(static_cast<std::uint32_t>(records_.size() + 1)).u16(handles_).u16(0);
    header.u32(0).u32(0).u32(0).i32(960).i32(960).i32(254).i32(254);
    Bytes out = header.b;
    for (const Bytes& r : records_) out.insert(out.end(), r.begin(), r.end());
    return out;
  }

 private:
  std::int32_t frame_right_, frame_bottom_;
  std::uint16_t handles_;
  std::vector<Bytes> records_;
};

// GDI records: a red square (10..40, 10..40, no outline) and a blue line along y = 25
// from x = 50 to 90, after a saved and restored far-away world transform.
inline Bytes ShapesEmf() {
  EmfWriter w;
  w.Record(33);                                                                         // SAVEDC
  w.Record(35, Data().f32(1).f32(0).f32(0).f32(1).f32(1000).f32(1000));                 // SETWORLDTRANSFORM
  w.Record(34, Data().i32(-1));                                                         // RESTOREDC
  w.Record(39, Data().u32(1).u32(0).u32(kRed).u32(0));                                  // CREATEBRUSHINDIRECT
  w.Record(37, Data().u32(1));                                                          // SELECTOBJECT
  w.Record(37, Data().u32(kStock | kNullPen));
  w.Record(43, Data().rect(10, 10, 40, 40));                                            // RECTANGLE
  w.Record(38, Data().u32(2).u32(0).i32(0).i32(0).u32(kBlue));                          // CREATEPEN
  w.Record(37, Data().u32(2));
  w.Record(27, Data().i32(50).i32(25));                                                 // MOVETOEX
  w.Record(54, Data().i32(90).i32(25));                                                 // LINETO
  return w.Finish();
}

// A 2 x 2 picture (red, green over blue, white) stretched onto 0..40 x 0..40; a clip to
// x < 20 under which a black band fills y 44..50; "AB" in a 20-pixel font from (50, 5).
inline Bytes PicturesEmf() {
  Data dib;
  dib.u32(40).i32(2).i32(2).u16(1).u16(24).u32(0).u32(16).i32(3780).i32(3780).u32(0).u32(0);
  Data bits;  // bottom row first: blue, white; then red, green (BGR)
  bits.u8(0xff).u8(0).u8(0).u8(0xff).u8(0xff).u8(0xff).u16(0);
  bits.u8(0).u8(0).u8(0xff).u8(0).u8(0xff).u8(0).u16(0);
  EmfWriter w;
  Data stretch;
  stretch.rect(0, 0, 39, 39).i32(0).i32(0).i32(0).i32(0).i32(2).i32(2);
  std::uint32_t off_bmi = 8 + 72;
  stretch.u32(off_bmi).u32(40).u32(off_bmi + 40).u32(static_cast<std::uint32_t>(bits.b.size()));
  stretch.u32(0).u32(0x00CC0020).i32(40).i32(40).bytes(dib.b).bytes(bits.b);
  w.Record(81, stretch);  // STRETCHDIBITS
  Data font;
  font.u32(3).i32(-20).i32(0).i32(0).i32(0).i32(700).u8(0).u8(0).u8(0).u8(1).u8(0).u8(0).u8(0).u8(0);
  for (char16_t c : std::u16string(u"DejaVu Sans")) font.u16(c);
  while (font.b.size() < 4 + 92) font.u16(0);
  w.Record(82, font);                                   // EXTCREATEFONTINDIRECTW
  w.Record(37, Data().u32(3));
  w.Record(18, Data().u32(1));                          // SETBKMODE transparent
  w.Record(24, Data().u32(kBlack));                     // SETTEXTCOLOR
  Data text;
  text.rect(50, 5, 100, 30).u32(1).f32(1).f32(1);
  text.i32(50).i32(5).u32(2).u32(76).u32(0).rect(0, 0, 0, 0).u32(0);
  text.u16('A').u16('B');
  w.Record(84, text);                                   // EXTTEXTOUTW
  w.Record(30, Data().rect(0, 0, 20, 50));              // INTERSECTCLIPRECT
  w.Record(39, Data().u32(1).u32(0).u32(kBlack).u32(0));
  w.Record(37, Data().u32(1));
  w.Record(37, Data().u32(kStock | kNullPen));
  w.Record(43, Data().rect(0, 44, 100, 50));
  return w.Finish();
}

// Logical units a tenth of a pixel (an anisotropic mapping): a blue triangle (10, 10),
// (40, 10), (40, 40) filled from a path; a green ellipse in 50..90 x 10..40; two red
// squares 10..20 and 30..40 x 42..48 of one polypolygon; a black Bezier 2 pixels wide
// straight along y = 45 from 50 to 90; a red region of two rectangles, 92..99 x 10..20
// and 25..30.
inline Bytes PathsEmf() {
  EmfWriter w;
  w.Record(17, Data().u32(8));                                   // SETMAPMODE anisotropic
  w.Record(9, Data().i32(1000).i32(500));                        // SETWINDOWEXTEX
  w.Record(11, Data().i32(100).i32(50));                         // SETVIEWPORTEXTEX
  w.Record(39, Data().u32(1).u32(0).u32(kBlue).u32(0));
  w.Record(39, Data().u32(2).u32(0).u32(kGreen).u32(0));
  w.Record(39, Data().u32(4).u32(0).u32(kRed).u32(0));
  w.Record(38, Data().u32(3).u32(0x10000).i32(20).i32(0).u32(kBlack));
  w.Record(37, Data().u32(1));
  w.Record(37, Data().u32(kStock | kNullPen));
  w.Record(59);                                                  // BEGINPATH
  w.Record(27, Data().i32(100).i32(100));                        // MOVETOEX
  w.Record(89, Data().rect(0, 0, 0, 0).u32(2).i16(400).i16(100).i16(400).i16(400));  // POLYLINETO16
  w.Record(61);                                                  // CLOSEFIGURE
  w.Record(60);                                                  // ENDPATH
  w.Record(62, Data().rect(0, 0, 0, 0));                         // FILLPATH
  w.Record(37, Data().u32(2));
  w.Record(42, Data().rect(500, 100, 900, 400));                 // ELLIPSE
  w.Record(37, Data().u32(4));
  w.Record(91, Data().rect(0, 0, 0, 0).u32(2).u32(8).u32(4).u32(4)  // POLYPOLYGON16
                   .i16(100).i16(420).i16(200).i16(420).i16(200).i16(480).i16(100).i16(480)
                   .i16(300).i16(420).i16(400).i16(420).i16(400).i16(480).i16(300).i16(480));
  w.Record(37, Data().u32(3));
  w.Record(85, Data().rect(0, 0, 0, 0).u32(4).i16(500).i16(450).i16(600).i16(450).i16(800).i16(450).i16(900).i16(450));
  Data region;  // two rectangles of region data
  region.u32(32).u32(1).u32(2).u32(32).rect(920, 100, 990, 300).rect(920, 100, 990, 200).rect(920, 250, 990, 300);
  w.Record(71, Data().rect(0, 0, 0, 0).u32(static_cast<std::uint32_t>(region.b.size())).u32(4).bytes(region.b));  // FILLRGN
  return w.Finish();
}

// Pens with user styles, under logical units a tenth of a pixel: a cosmetic blue line along
// y = 10 from x = 10 to 90, dashed 4 pixels on and 2 off (device pixels); a geometric red
// line 4 pixels wide with flat ends along y = 30 from 10 to 90, dashed 120 logical units
// (12 pixels) on and 80 (8 pixels) off; a geometric green line half a pixel wide along
// y = 45, dashed 100 units (10 pixels) on and 100 off.
inline Bytes DashedEmf() {
  EmfWriter w;
  w.Record(17, Data().u32(8));                                   // SETMAPMODE anisotropic
  w.Record(9, Data().i32(1000).i32(500));                        // SETWINDOWEXTEX
  w.Record(11, Data().i32(100).i32(50));                         // SETVIEWPORTEXTEX
  constexpr std::uint32_t kUserStyle = 7, kGeometric = 0x10000, kFlatEnds = 0x200;
  w.Record(95, Data().u32(1).u32(0).u32(0).u32(0).u32(0)         // EXTCREATEPEN, cosmetic
                   .u32(kUserStyle).u32(1).u32(0).u32(kBlue).u32(0).u32(2).u32(4).u32(2));
  w.Record(95, Data().u32(2).u32(0).u32(0).u32(0).u32(0)         // EXTCREATEPEN, geometric
                   .u32(kGeometric | kFlatEnds | kUserStyle).u32(40).u32(0).u32(kRed).u32(0).u32(2).u32(120).u32(80));
  w.Record(37, Data().u32(1));
  w.Record(27, Data().i32(100).i32(100));                        // MOVETOEX
  w.Record(54, Data().i32(900).i32(100));                        // LINETO
  w.Record(95, Data().u32(3).u32(0).u32(0).u32(0).u32(0)         // EXTCREATEPEN, geometric and thin
                   .u32(kGeometric | kFlatEnds | kUserStyle).u32(5).u32(0).u32(kGreen).u32(0).u32(2).u32(100).u32(100));
  w.Record(37, Data().u32(2));
  w.Record(27, Data().i32(100).i32(300));
  w.Record(54, Data().i32(900).i32(300));
  w.Record(37, Data().u32(3));
  w.Record(27, Data().i32(100).i32(450));
  w.Record(54, Data().i32(900).i32(450));
  return w.Finish();
}

// EMF+ records drawing a green square (10..30), a blue line along y = 25 from 50 to 90, a
// magenta band (y 40..50) clipped to x 60..80, after the clip is restored a black
// square at 0..5 x 45..50, and a cyan region: 40..90 x 2..17 less 60..70. The GDI
// records after them paint a red square where the green one is: an EMF+ player leaves
// them to other players, but plays those after a GetDC record (a yellow square at
// 92..99 x 30..37).
inline Bytes PlusDualEmf() {
  EmfWriter w;
  w.PlusHeader(true);
  w.Plus(0x4008, 0x0100 | 0, Data().u32(0xDBC01002).u32(0).u32(0xff00ff00));              // brush 0: green
  w.Plus(0x4008, 0x0200 | 1, Data().u32(0xDBC01002).u32(0).u32(0).u32(2).f32(1)            // pen 1: blue
                                 .u32(0xDBC01002).u32(0).u32(0xff0000ff));
  w.Plus(0x400A, 0, Data().u32(0).u32(1).rectf(10, 10, 20, 20));                         // FillRects brush 0
  w.Plus(0x400D, 1, Data().u32(2).f32(50).f32(25).f32(90).f32(25));                      // DrawLines pen 1
  w.Plus(0x4025, 0, Data().u32(7));                                                      // Save
  w.Plus(0x4032, 0, Data().rectf(60, 0, 20, 50));                                        // SetClipRect
  w.Plus(0x400A, 0x8000, Data().u32(0xffff00ff).u32(1).rectf(0, 40, 100, 10));
  w.Plus(0x4026, 0, Data().u32(7));                                                      // Restore
  w.Plus(0x400A, 0x8000, Data().u32(0xff000000).u32(1).rectf(0, 45, 5, 5));
  w.Plus(0x4008, 0x0400 | 2, Data().u32(0xDBC01002).u32(2).u32(4)                        // region 2: a band
                                 .u32(0x10000000).rectf(40, 2, 50, 15)                    // less a notch
                                 .u32(0x10000000).rectf(60, 2, 10, 15));
  w.Plus(0x4013, 0x8000 | 2, Data().u32(0xff00ffff));                                    // FillRegion, cyan
  w.Record(39, Data().u32(1).u32(0).u32(kRed).u32(0));
  w.Record(37, Data().u32(1));
  w.Record(43, Data().rect(10, 10, 30, 30));
  w.Plus(0x4004, 0);                                                                     // GetDC
  w.Record(39, Data().u32(2).u32(0).u32(0x00ffff).u32(0));
  w.Record(37, Data().u32(2));
  w.Record(43, Data().rect(92, 30, 99, 37));
  w.Plus(0x4002, 0);
  return w.Finish();
}

// EMF+ only: under a world scale of 2, a filled rectangle at 5..15 (10..30 on the page);
// then "Hi" in a 20-pixel font in the box 40..100 x 5..45; a 2 x 2 PNG (red, green over
// blue, white) drawn without smoothing onto 0..16 x 32..48.
inline Bytes PlusOnlyEmf() {
  EmfWriter w;
  w.PlusHeader(false);
  w.Plus(0x402E, 0, Data().f32(2).f32(2));                                               // ScaleWorldTransform
  w.Plus(0x400A, 0x8000, Data().u32(0xff000000).u32(1).rectf(5, 5, 10, 10));
  w.Plus(0x402B, 0);                                                                     // ResetWorldTransform
  Data font;
  font.u32(0xDBC01002).f32(20).u32(2).i32(0).u32(0).u32(11);
  for (char16_t c : std::u16string(u"DejaVu Sans")) font.u16(c);
  w.Plus(0x4008, 0x0600 | 2, font);                                                      // font 2
  w.Plus(0x401C, 0x8000 | 2, Data().u32(0xff000000).u32(0xffffffff).u32(2).rectf(40, 5, 60, 40).u16('H').u16('i'));
  Data picture;
  picture.u32(0xDBC01002).u32(1).i32(2).i32(2).i32(8).u32(0x0026200A).u32(1).bytes(fixtures::Png(2, 2));
  w.Plus(0x4008, 0x0500 | 3, picture);                                                   // image 3
  w.Plus(0x4021, 5);                                                                     // nearest neighbour
  w.Plus(0x401A, 3, Data().u32(0xffffffff).i32(2).rectf(0, 0, 2, 2).rectf(0, 32, 16, 16));
  w.Plus(0x4002, 0);
  return w.Finish();
}

// A placeable WMF, 1000 x 500 units at 1000 per inch: a red square at 100..400 and a blue
// triangle (500, 100), (900, 100), (700, 400), without outlines; "AB" 80 units high from
// (100, 410).
inline Bytes ShapesWmf() {
  Data records;
  auto record = [&](std::uint16_t function, const Data& params) {
    records.u32(static_cast<std::uint32_t>(3 + params.b.size() / 2)).u16(function).bytes(params.b);
  };
  record(0x020B, Data().i16(0).i16(0));                        // SETWINDOWORG
  record(0x020C, Data().i16(500).i16(1000));                   // SETWINDOWEXT
  record(0x02FC, Data().u16(0).u32(kRed).u16(0));              // CREATEBRUSHINDIRECT: slot 0
  record(0x02FA, Data().u16(5).i16(0).i16(0).u32(0));          // CREATEPENINDIRECT, null: slot 1
  record(0x012D, Data().u16(0));                               // SELECTOBJECT
  record(0x012D, Data().u16(1));
  record(0x041B, Data().i16(400).i16(400).i16(100).i16(100));  // RECTANGLE
  record(0x02FC, Data().u16(0).u32(kBlue).u16(0));             // slot 2
  record(0x012D, Data().u16(2));
  record(0x0324, Data().i16(3).i16(500).i16(100).i16(900).i16(100).i16(700).i16(400));  // POLYGON
  Data font;
  font.i16(-80).i16(0).i16(0).i16(0).i16(400).u8(0).u8(0).u8(0).u8(134).u8(0).u8(0).u8(0).u8(0);
  for (char c : std::string("DejaVu Sans")) font.u8(static_cast<std::uint8_t>(c));
  font.u8(0);
  record(0x02FB, font);                                        // CREATEFONTINDIRECT: slot 3
  record(0x012D, Data().u16(3));
  record(0x0102, Data().u16(1));                               // SETBKMODE transparent
  record(0x0521, Data().i16(2).u8('A').u8('B').i16(410).i16(100));  // TEXTOUT
  records.u32(3).u16(0);                                       // end
  Data header;
  header.u32(0x9AC6CDD7).u16(0).i16(0).i16(0).i16(1000).i16(500).u16(1000).u32(0);
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<std::uint16_t>(header.b[i] | header.b[i + 1] << 8);
  header.u16(sum);
  header.u16(1).u16(9).u16(0x300).u32(static_cast<std::uint32_t>(9 + records.b.size() / 2)).u16(4).u32(15).u16(0);
  return header.bytes(records.b).b;
}

}  // namespace metafile_fixtures
