// A full frame paint through the GDI+ library against cairo drawing the same directly,
// and picture loads from bytes.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>

#include "gdiplus/graphics.h"
#include "platform/runtime/gbk.h"
#include "tests/platform/gdiplus/image_fixtures.h"

namespace {

constexpr int kWidth = 633, kHeight = 442;

ByteSet AsBytes(const fixtures::Bytes& bytes) { return ByteSet(bytes.begin(), bytes.end()); }

const ByteSet& BandPng() {
  static const ByteSet bytes = AsBytes(fixtures::Png(840, 205));
  return bytes;
}
const ByteSet& IconPng() {
  static const ByteSet bytes = AsBytes(fixtures::Png(76, 51, true));
  return bytes;
}

void Start() {
  static bool started = false;
  if (!started) InitGdiplusModule(), started = true;
}

// What the frame does in one full paint, through the library.
void PaintWithLibrary(HDC target) {
  Graphics buffer;
  buffer.CreateBuffered(target, kWidth, kHeight);
  buffer.SetSmoothingMode(2);
  SolidBrush fill;
  fill.Create(0xfff0f0f0);
  for (int i = 0; i < 4; ++i) buffer.FillRectangle(fill, 0, 103.0f + i * 80, kWidth, 80);
  Image band;
  band.LoadFromBytes(BandPng());
  buffer.DrawImage(band, 0, 0, 633, 103);
  for (int i = 0; i < 6; ++i) {
    Image icon;
    icon.LoadFromBytes(IconPng());
    buffer.DrawImage(icon, 10.0f + i * 90, 110, 76, 51);
  }
  Font font;
  font.CreateByName(GBK("宋体"), 13.0f, {}, 2);
  SolidBrush ink;
  ink.Create(0xff000000);
  for (int i = 0; i < 7; ++i)
    buffer.DrawString(GBK("手机号码查询"), font, ink, Gdiplus::RectF{10.0f + i * 85, 170, 80, 16});
  Pen pen;
  pen.Create(0xff808080, 1.0f);
  for (int i = 0; i < 3; ++i) buffer.DrawRectangle(pen, 5.0f + i * 200, 200, 190, 200);
  buffer.BlitAll();
}

cairo_surface_t* DecodePng(const ByteSet& bytes) {
  struct Reader {
    const ByteSet* bytes;
    std::size_t at;
  } reader{&bytes, 0};
  return cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes->data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
}

void DrawScaled(cairo_t* cr, cairo_surface_t* picture, double x, double y, double width, double height) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, width / cairo_image_surface_get_width(picture), height / cairo_image_surface_get_height(picture));
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

// The same drawing straight on cairo: the floor the library is measured against.
void PaintWithCairo(cairo_surface_t* target) {
  cairo_surface_t* buffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(buffer);
  cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
  for (int i = 0; i < 4; ++i) cairo_rectangle(cr, 0, 103 + i * 80, kWidth, 80), cairo_fill(cr);
  cairo_surface_t* band = DecodePng(BandPng());
  DrawScaled(cr, band, 0, 0, 633, 103);
  cairo_surface_destroy(band);
  for (int i = 0; i < 6; ++i) {
    cairo_surface_t* icon = DecodePng(IconPng());
    DrawScaled(cr, icon, 10 + i * 90, 110, 76, 51);
    cairo_surface_destroy(icon);
  }
  cairo_select_font_face(cr, "WenQuanYi Zen Hei", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 13);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (int i = 0; i < 7; ++i) cairo_move_to(cr, 10 + i * 85, 182), cairo_show_text(cr, "手机号码查询");
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_set_line_width(cr, 1);
  for (int i = 0; i < 3; ++i) cairo_rectangle(cr, 5.5 + i * 200, 200.5, 190, 200), cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_t* copy = cairo_create(target);
  cairo_set_source_surface(copy, buffer, 0, 0);
  cairo_paint(copy);
  cairo_destroy(copy);
  cairo_surface_destroy(buffer);
}

double NanosecondsPerCairoPaint() {
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  PaintWithCairo(target);  // warm the font caches
  constexpr int kRounds = 30;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) PaintWithCairo(target);
  auto spent = std::chrono::steady_clock::now() - start;
  cairo_surface_destroy(target);
  return std::chrono::duration<double, std::nano>(spent).count() / kRounds;
}

void BM_FramePaintCairoDirect(benchmark::State& state) {
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  for (auto _ : state) PaintWithCairo(target);
  cairo_surface_destroy(target);
}
BENCHMARK(BM_FramePaintCairoDirect)->Unit(benchmark::kMillisecond);

void BM_FramePaintGdiplus(benchmark::State& state) {
  Start();
  HDC target = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(target, kWidth, kHeight);
  HGDIOBJ previous = SelectObject(target, bitmap);
  PaintWithLibrary(target);
  double cairo_ns = NanosecondsPerCairoPaint();
  auto start = std::chrono::steady_clock::now();
  std::int64_t rounds = 0;
  for (auto _ : state) PaintWithLibrary(target), ++rounds;
  auto spent = std::chrono::steady_clock::now() - start;
  double own_ns = std::chrono::duration<double, std::nano>(spent).count() / std::max<std::int64_t>(rounds, 1);
  state.counters["times_cairo"] = own_ns / cairo_ns;
  SelectObject(target, previous);
  DeleteObject(bitmap);
  DeleteDC(target);
}
BENCHMARK(BM_FramePaintGdiplus)->Unit(benchmark::kMillisecond);

void BM_LoadFromBytes(benchmark::State& state, bool jpeg) {
  Start();
  ByteSet bytes = jpeg ? AsBytes(fixtures::Jpeg(840, 205)) : BandPng();
  for (auto _ : state) {
    Image image;
    benchmark::DoNotOptimize(image.LoadFromBytes(bytes));
  }
}
BENCHMARK_CAPTURE(BM_LoadFromBytes, png_840x205, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadFromBytes, jpeg_840x205, true)->Unit(benchmark::kMicrosecond);

}  // namespace
