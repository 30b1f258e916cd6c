// The window system's paint pass and its copies: what every frame repaint and hover costs.
// The label pass is paired, iteration by iteration, with its limit: cairo filling the same
// rectangles and showing the same text (converted and with its font chosen once) on a
// surface of the page's size; "vs_cairo" is the pass's time over the limit's.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <vector>

#include "bench/program_loaded.h"
#include "platform/display/display.h"
#include "platform/runtime/gbk.h"
#include "platform/win32/surface.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32.h"

namespace {

const char kLabelText[] = "所属市区:北京 详细地址";

// Lays labels out in rows of four, 160 by 24 pixels a cell, each label 150 by 22 so that gaps
// remain. Label 5 falls in column 1, row 1: {160, 24, 310, 46}.
RECT LabelRect(int i) { return RECT{(i % 4) * 160, (i / 4) * 24, (i % 4) * 160 + 150, (i / 4) * 24 + 22}; }

// What the pass draws, drawn straight with cairo: the page's fill and text, then each label's.
class DirectLabels {
 public:
  explicit DirectLabels(int count) : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 480)) {
    rects_.push_back(RECT{0, 0, 640, 480});
    for (int i = 0; i < count; ++i) rects_.push_back(LabelRect(i));
    face_ = win32::GetFontFace(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), &pixel_size_);
  }
  ~DirectLabels() { cairo_surface_destroy(surface_); }

  void Draw() {
    cairo_t* cr = cairo_create(surface_);
    const COLORREF face_colour = GetSysColor(COLOR_BTNFACE);
    cairo_set_font_face(cr, face_);
    cairo_set_font_size(cr, pixel_size_);
    for (const RECT& r : rects_) {
      // Cairo takes channels from 0 to 1, a COLORREF holds 0 to 255.
      cairo_set_source_rgb(cr, GetRValue(face_colour) / 255.0, GetGValue(face_colour) / 255.0,
                           GetBValue(face_colour) / 255.0);
      cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      // cairo_move_to places the text's baseline, not its top, so it is lowered by 0.86 of the
      // size: at 12 pixels, 10.32 below the rectangle's top.
      cairo_move_to(cr, r.left, r.top + pixel_size_ * 0.86);
      cairo_show_text(cr, utf8_.c_str());
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
  }

 private:
  cairo_surface_t* surface_;
  std::vector<RECT> rects_;
  cairo_font_face_t* face_ = nullptr;
  double pixel_size_ = 12;
  std::string utf8_ = kLabelText;
};

// Page and labels share this procedure, so both paint a background and the same text. The drawing
// has to sit between BeginPaint and EndPaint: BeginPaint marks the window as painted, and without
// it WM_PAINT would keep coming.
LRESULT CALLBACK LabelProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  const Text& text = GBK(kLabelText);
  DrawTextA(dc, text.c_str(), -1, &client, DT_WORDBREAK);
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
  return 0;
}

HWND PageWithLabels(int count) {
  // A class name can be registered once per process, while this function runs for each benchmark
  // call.
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = LabelProc;
    wc.lpszClassName = "BenchLabel";
    RegisterClassExA(&wc);
    registered = true;
  }
  HWND page = CreateWindowExA(0, "BenchLabel", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                              nullptr);
  for (int i = 0; i < count; ++i) {
    const RECT r = LabelRect(i);
    CreateWindowExA(0, "BenchLabel", "", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top, page,
                    nullptr, nullptr, nullptr);
  }
  return page;
}

void BM_RepaintPageWithLabels(benchmark::State& state) {
  display::UseHeadlessDisplay(1024, 768);
  HWND page = PageWithLabels(static_cast<int>(state.range(0)));
  DirectLabels limit(static_cast<int>(state.range(0)));
  double pass_seconds = 0, limit_seconds = 0;
  for (auto _ : state) {
    auto began = std::chrono::steady_clock::now();
    // InvalidateRect just marks the area; the painting happens when messages are processed, so
    // both calls belong inside the timed span.
    InvalidateRect(page, nullptr, TRUE);
    win32::ProcessPendingMessagesOnce();
    pass_seconds += bench_support::SecondsSince(began);
    began = std::chrono::steady_clock::now();
    limit.Draw();
    limit_seconds += bench_support::SecondsSince(began);
  }
  state.counters["us_per_pass"] = pass_seconds / static_cast<double>(state.iterations()) * 1e6;
  state.counters["vs_cairo"] = pass_seconds / limit_seconds;
  // Destroying the page destroys its child labels too, so the next run starts without them.
  DestroyWindow(page);
}
BENCHMARK(BM_RepaintPageWithLabels)->Arg(8)->Arg(40);

void BM_AlphaBlendButtonOntoWindow(benchmark::State& state) {
  display::UseHeadlessDisplay(1024, 768);
  // No labels, so the blend at (500, 3) lands on the page itself.
  HWND page = PageWithLabels(0);
  HDC window_dc = GetDC(page);
  HDC memory = CreateCompatibleDC(window_dc);
  HBITMAP bitmap = CreateCompatibleBitmap(window_dc, 37, 19);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // A constant alpha of 128 mixes source and page about half and half (128/255); the final 0 means
  // the bitmap's own alpha is ignored. Source and target are both 37 by 19, so nothing is
  // stretched.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 128, 0};
  for (auto _ : state) benchmark::DoNotOptimize(AlphaBlend(window_dc, 500, 3, 37, 19, memory, 0, 0, 37, 19, blend));
  // A bitmap should not be deleted while a device context still has it selected, so the old one
  // goes back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(page, window_dc);
  DestroyWindow(page);
}
BENCHMARK(BM_AlphaBlendButtonOntoWindow);

}  // namespace
