// The frame's own paints (the full repaint and the partial redraws of a tab, a title
// button and the status strip) through the GDI+ library, each against cairo drawing the
// same pictures, already decoded, onto a surface of the window's size. Both sides run in
// the same iteration, so the printed ratio holds on a busy machine.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "app/icons.h"
#include "frame/control_module.h"
#include "frame/frame_state.h"
#include "frame/pictures.h"
#include "frame/skin_frame.h"
#include "frame/window_classes.h"
#include "gdiplus/graphics.h"
#include "platform/display/display.h"
#include "platform/gdiplus/font_faces.h"
#include "platform/runtime/gbk.h"
#include "platform/runtime/runtime.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32.h"
#include "tests/platform/gdiplus/image_fixtures.h"

namespace {

// The right and bottom edges below are worked out from this size; the close button, for one,
// starts at 633 - 48 = 585.
constexpr int kWidth = 633, kHeight = 442;

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

// Several passes, so that messages posted while an earlier pass runs are handled as well.
void Pump() {
  for (int pass = 0; pass < 3; ++pass) win32::ProcessPendingMessagesOnce();
}

// The program's frame: skin 5, six pages with their icons, a status text.
class BenchFrame {
 public:
  BenchFrame() {
    // The display has to be chosen before the first window is created.
    display::UseHeadlessDisplay(1024, 768);
    // Window classes and the GDI+ module are set up once for the process, since a class name can't
    // be registered twice. The globals further down are made anew for each BenchFrame, because its
    // destructor frees them.
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXA plain{};
      plain.cbSize = sizeof plain;
      plain.lpfnWndProc = PlainProc;
      plain.lpszClassName = "BenchFrameWindow";
      RegisterClassExA(&plain);
      RegisterWindowClasses();
      InitGdiplusModule();
      registered = true;
    }
    InitSkinFrameGlobals();
    InitControlGlobals();
    window_ = CreateWindowExA(0, "BenchFrameWindow", "Tavrel", WS_POPUP | WS_VISIBLE, 100, 50, kWidth, kHeight,
                              nullptr, nullptr, nullptr, nullptr);
    frame_.Attach(window_, ::Text(TAVREL_SOURCE_DIR) + "/assets/runtime/ico.png", kWidth, kHeight, false, true, false,
                  true, false, 5, {});
    const char* captions[] = {"Tavrel", "IP查询", "手机地址", "固话地址", "列车查询", "证件查询"};
    for (int i = 0; i < 6; ++i) {
      const ::Text caption = codepage::Utf8ToGbk(captions[i]);
      HWND page = CreateWindowExA(0, "BenchFrameWindow", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                  nullptr);
      pages_.push_back(page);
      // Icons are numbered from 1 and captions from 0, hence i + 1.
      frame_.AddPage(caption, PageIconBytes(i + 1), page, {});
    }
    frame_.SelectPage("Tavrel");
    frame_.SetStatusText(GBK("欢迎使用Tavrel,简单快捷易上手."), {});
    // Handles what the set-up left in the queue, so that it doesn't fall into the first timing.
    Pump();
  }
  // The windows go first and their last messages are pumped while the globals still exist; only
  // then are the globals freed.
  ~BenchFrame() {
    for (HWND page : pages_) DestroyWindow(page);
    DestroyWindow(window_);
    Pump();
    FreeSkinFrameGlobals();
    FreeControlGlobals();
  }

 private:
  SkinFrame frame_;
  HWND window_ = nullptr;
  std::vector<HWND> pages_;
};

// Decodes a PNG held in memory. The reader can live on the stack because cairo reads the whole
// stream before the call returns. The caller owns the surface; on failure cairo gives an error
// surface, not null.
cairo_surface_t* DecodePng(const ByteSet& bytes) {
  struct Reader {
    const ByteSet* bytes;
    std::size_t at;
  } reader{&bytes, 0};
  return cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        // cairo expects exactly the length it asks for, so a request past the end fails: with 100
        // bytes, 96 of them read, asking for 8 more gives 104 > 100.
        if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes->data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
}

// The frame's pictures decoded once, and a scaled font like the frame's text.
struct CairoPictures {
  // The same skin number as BenchFrame passes to Attach, so both sides draw the same header.
  cairo_surface_t* header = DecodePng(HeaderPictureBytes(5));
  cairo_surface_t* icon = DecodePng(ReadWholeFile(::Text(TAVREL_SOURCE_DIR) + "/assets/runtime/ico.png"));
  cairo_surface_t* skin_button = DecodePng(PictureBytes(FramePicture::SkinIcon));
  cairo_surface_t* tab_selected = DecodePng(PictureBytes(FramePicture::TabSelected));
  cairo_surface_t* buttons[3] = {DecodePng(PictureBytes(FramePicture::CloseNormal)),
                                 DecodePng(PictureBytes(FramePicture::MinNormal)),
                                 DecodePng(PictureBytes(FramePicture::MenuNormal))};
  std::vector<cairo_surface_t*> page_icons;
  cairo_scaled_font_t* regular = Font(0);
  cairo_scaled_font_t* bold = Font(1);

  CairoPictures() {
    for (int i = 1; i <= 6; ++i) page_icons.push_back(DecodePng(PageIconBytes(i)));
  }
  ~CairoPictures() {
    for (cairo_surface_t* s : {header, icon, skin_button, tab_selected, buttons[0], buttons[1], buttons[2]})
      cairo_surface_destroy(s);
    for (cairo_surface_t* s : page_icons) cairo_surface_destroy(s);
    cairo_scaled_font_destroy(regular);
    cairo_scaled_font_destroy(bold);
  }
  // Gives a 13-pixel font that the caller must destroy; style 0 is regular and 1 is bold. The font
  // keeps its own copy of the options, so they can be freed before the return. With metric hinting
  // off, glyph advances aren't rounded to whole pixels.
  static cairo_scaled_font_t* Font(int style) {
    std::string family = gdiplus::ResolveFamilyName("宋体");
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, 13, 13);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_scaled_font_t* font = cairo_scaled_font_create(gdiplus::FaceFor(family, style), &size, &identity, options);
    cairo_font_options_destroy(options);
    return font;
  }
};

// Stretches a picture, or a horizontal strip of it, over the target rectangle. A source_height of
// 0 takes the full height of the picture; source_y is the first source row to show.
void DrawScaled(cairo_t* cr, cairo_surface_t* picture, double x, double y, double width, double height,
                double source_y = 0, double source_height = 0) {
  double sw = cairo_image_surface_get_width(picture);
  double sh = source_height > 0 ? source_height : cairo_image_surface_get_height(picture);
  cairo_save(cr);
  // The path is laid down before the transform changes, so the rectangle stays in target
  // coordinates while the picture is scaled beneath it.
  cairo_rectangle(cr, x, y, width, height);
  cairo_translate(cr, x, y);
  cairo_scale(cr, width / sw, height / sh);
  cairo_set_source_surface(cr, picture, 0, -source_y);
  // Repeats the edge pixels outwards; otherwise bilinear sampling would mix transparency into the
  // border of a stretched picture.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);  // the library's default interpolation
  cairo_fill(cr);
  cairo_restore(cr);
}

// y is the text's baseline, not its top, so a strip 15 pixels high uses 12.
void ShowText(cairo_t* cr, cairo_scaled_font_t* font, double x, double y, const char* utf8) {
  cairo_set_scaled_font(cr, font);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, utf8);
}

// Leaves its grey as the current colour, so callers must set another before they draw text.
void Fill(cairo_t* cr, double x, double y, double width, double height, double grey) {
  cairo_set_source_rgb(cr, grey, grey, grey);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
}

// A partial redraw: a small surface whose background comes from the frame picture, the
// item drawn on it, the result put on the window.
template <class Draw>
void CairoRedraw(cairo_surface_t* frame, cairo_surface_t* window, int x, int y, int width, int height, Draw draw) {
  cairo_surface_t* item = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(item);
  // The negative offset puts frame pixel (x, y) at the item's (0, 0): for the tab, (9, 28) becomes
  // the corner.
  cairo_set_source_surface(cr, frame, -x, -y);
  // SOURCE copies the background as it is, alpha included; OVER is then restored so that the
  // item's transparent parts let it show through.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  draw(cr);
  cairo_destroy(cr);
  cairo_t* put = cairo_create(window);
  cairo_set_source_surface(put, item, x, y + 1);
  // Needs no clip: outside the item the source is transparent, so the rest of the window stays as
  // it was.
  cairo_paint(put);
  cairo_destroy(put);
  cairo_surface_destroy(item);
}

void CairoTab(const CairoPictures& p, cairo_surface_t* frame, cairo_surface_t* window) {
  CairoRedraw(frame, window, 9, 28, 76, 71, [&](cairo_t* cr) { DrawScaled(cr, p.tab_selected, 0, 0, 76, 71); });
}

// Slots run from the right edge inwards: close, minimise, menu, in the order of p.buttons. The
// left edges are 585, 560 and 535, and with widths of 37, 25 and 25 the buttons touch without
// overlapping.
void CairoButton(const CairoPictures& p, cairo_surface_t* frame, cairo_surface_t* window, int slot) {
  const int xs[3] = {kWidth - 48, kWidth - 73, kWidth - 98}, widths[3] = {37, 25, 25};
  CairoRedraw(frame, window, xs[slot], 3, widths[slot], 19,
              [&](cairo_t* cr) { DrawScaled(cr, p.buttons[slot], 0, 0, widths[slot], 19); });
}

// Takes no background from the frame picture, unlike the tab and the buttons, because its fill is
// opaque. The strip is 616 by 15 pixels and lands at (6, 421).
void CairoStatus(const CairoPictures& p, cairo_surface_t* window) {
  const int width = kWidth - 17, height = 15;
  cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(strip);
  Fill(cr, 0, 0, width, height, 0.3);
  cairo_set_source_rgb(cr, 1, 1, 1);
  ShowText(cr, p.regular, 2, 12, "欢迎使用Tavrel,简单快捷易上手.");
  cairo_destroy(cr);
  cairo_t* put = cairo_create(window);
  cairo_set_source_surface(put, strip, 6, kHeight - 21);
  cairo_rectangle(put, 6, kHeight - 21, width, height);
  cairo_fill(put);
  cairo_destroy(put);
  cairo_surface_destroy(strip);
}

// What a full repaint draws, straight on cairo; the frame picture is kept for later redraws.
void CairoFullPaint(const CairoPictures& p, cairo_surface_t*& frame, cairo_surface_t* window) {
  // frame is passed by reference: the old picture is dropped and the new one handed back for the
  // caller to own. It is null on the first call, which cairo_surface_destroy accepts.
  cairo_surface_destroy(frame);
  frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(frame);
  // Shows 103 source rows, starting at row 5, in 103 target rows, so only the width is stretched.
  DrawScaled(cr, p.header, 0, 0, kWidth, 103, 5, 103);
  DrawScaled(cr, p.icon, 10, 7, 16, 16);
  DrawScaled(cr, p.skin_button, kWidth - 28, 81, 14, 14);
  const char* captions[] = {"Tavrel", "IP查询", "手机地址", "固话地址", "列车查询", "证件查询"};
  for (int i = 0; i < 6; ++i) {
    // Icons are 76 wide and stand edge to edge, while captions step by 74. The caption's distance
    // from its icon's left edge thus shrinks from 15 pixels on the first tab to 5 on the sixth
    // (394 - 389).
    DrawScaled(cr, p.page_icons[static_cast<std::size_t>(i)], 9 + 76 * i, 31, 76, 51);
    cairo_set_source_rgb(cr, 1, 1, 1);
    ShowText(cr, p.regular, 24 + 74 * i, 93, captions[i]);
  }
  ShowText(cr, p.bold, 30, 20, "Tavrel");
  Fill(cr, 0, 103, 4, kHeight - 105, 0.3);
  Fill(cr, kWidth - 4, 103, 4, kHeight - 105, 0.3);
  // The white body covers rows 103 to 414 (103 + 312 = 415), and the bottom bar starts at 442 - 27
  // = 415, so the two meet without a gap.
  Fill(cr, 4, 103, kWidth - 8, kHeight - 130, 1);
  Fill(cr, 4, kHeight - 27, kWidth - 5, 25, 0.3);
  cairo_set_line_width(cr, 1);
  // Each entry holds x, y, width, height and the opacity of a black outline.
  const double lines[3][5] = {{3, 102, kWidth - 7, kHeight - 129, 100 / 255.0},
                              {1, 1, kWidth - 3, kHeight - 5, 155 / 255.0},
                              {2, 2, kWidth - 5, kHeight - 8, 80 / 255.0}};
  for (const auto& l : lines) {
    cairo_set_source_rgba(cr, 0, 0, 0, l[4]);
    // A line one pixel wide is centred on its path, so the half pixel makes it fill whole pixels:
    // a left edge at 1.5 covers 1 to 2. On whole coordinates it would smear over two pixels at
    // half strength.
    cairo_rectangle(cr, l[0] + 0.5, l[1] + 0.5, l[2], l[3]);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_t* put = cairo_create(window);
  cairo_set_source_surface(put, frame, 0, 0);
  // The side strips and the bottom bar end at row 440, and the copy stops there too.
  cairo_rectangle(put, 0, 0, kWidth, kHeight - 2);
  cairo_fill(put);
  cairo_destroy(put);
  // These come last because they cut their background from the finished frame picture. They draw
  // on the window only, so the kept picture stays free of the selected tab and buttons and can
  // serve later redraws.
  CairoTab(p, frame, window);
  for (int slot = 0; slot < 3; ++slot) CairoButton(p, frame, window, slot);
  CairoStatus(p, window);
}

// Gives nanoseconds; Paired divides by 1000 to report microseconds.
double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

// Runs `library` and `limit` alternately, times each, and reports the paired ratio.
template <class Library, class Limit>
void Paired(benchmark::State& state, Library library, Limit limit) {
  library(), limit();  // warm the caches on both sides
  double own = 0, floor = 0;
  // The benchmark's own time column covers both sides together, so the cost of one side has to be
  // read from the counters.
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    library();
    own += Since(start);
    start = std::chrono::steady_clock::now();
    limit();
    floor += Since(start);
  }
  double rounds = static_cast<double>(state.iterations());
  state.counters["library_us"] = own / rounds / 1000;
  state.counters["cairo_us"] = floor / rounds / 1000;
  // A ratio of sums, in which long rounds weigh more than short ones: 300 over 100 gives 3. It is
  // 0 when the cairo side took no measurable time.
  state.counters["times_cairo"] = floor > 0 ? own / floor : 0;
}

// All that one benchmark needs for both sides, built before its timing starts and torn down after
// it.
struct Sides {
  BenchFrame frame;
  CairoPictures pictures;
  cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_surface_t* kept = nullptr;
  // Runs once all members exist, and fills kept, from which the tab and button redraws cut their
  // background.
  Sides() { CairoFullPaint(pictures, kept, window); }
  ~Sides() {
    cairo_surface_destroy(kept);
    cairo_surface_destroy(window);
  }
};

void BM_RepaintFrame(benchmark::State& state) {
  Sides sides;
  // RepaintFrame takes no arguments and works on the frame that BenchFrame attached, so sides must
  // stay alive although the first lambda doesn't capture it.
  Paired(state, [] { RepaintFrame(); }, [&] { CairoFullPaint(sides.pictures, sides.kept, sides.window); });
}
BENCHMARK(BM_RepaintFrame)->Unit(benchmark::kMicrosecond);

void BM_DrawPageTab(benchmark::State& state) {
  Sides sides;
  Paired(state, [] { DrawPageTab(1); }, [&] { CairoTab(sides.pictures, sides.kept, sides.window); });
}
BENCHMARK(BM_DrawPageTab)->Unit(benchmark::kMicrosecond);

void BM_DrawTitleButton(benchmark::State& state) {
  Sides sides;
  // The library's button number 1 is paired with slot 0 on the cairo side, the close button.
  Paired(state, [] { DrawTitleButton(1, 255); }, [&] { CairoButton(sides.pictures, sides.kept, sides.window, 0); });
}
BENCHMARK(BM_DrawTitleButton)->Unit(benchmark::kMicrosecond);

void BM_DrawStatusText(benchmark::State& state) {
  Sides sides;
  // Converted to GBK outside the timed part, so the library's figure holds only the drawing; cairo
  // takes the UTF-8 text directly.
  const ::Text status = GBK("欢迎使用Tavrel,简单快捷易上手.");
  Paired(state, [&] { DrawStatusText(status); }, [&] { CairoStatus(sides.pictures, sides.window); });
}
BENCHMARK(BM_DrawStatusText)->Unit(benchmark::kMicrosecond);

// One caption through DrawString against cairo showing the same text with a kept font.
void BM_DrawString(benchmark::State& state) {
  Sides sides;
  Graphics canvas;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 20);
  // The DC's first bitmap is kept so that it can be put back at the end, since GDI must not delete
  // a bitmap still selected into a DC.
  HGDIOBJ previous = SelectObject(dc, bitmap);
  canvas.CreateFromHDC(dc);
  Font font;
  font.CreateByName(GBK("宋体"), 13, 0, 2);
  SolidBrush ink;
  // Opaque black in ARGB, the same ink as the cairo side sets.
  ink.Create(0xff000000);
  const ::Text caption = GBK("手机号码查询");
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 20);
  cairo_t* cr = cairo_create(target);
  Paired(
      state, [&] { canvas.DrawString(caption, font, ink, RectF{0, 0, 0, 0}); },
      [&] {
        cairo_set_source_rgb(cr, 0, 0, 0);
        ShowText(cr, sides.pictures.regular, 2, 14, "手机号码查询");
      });
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  ink.Delete();
  font.Delete();
  // The canvas was made from the DC, so it goes before the DC does.
  canvas.Delete();
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
}
BENCHMARK(BM_DrawString)->Unit(benchmark::kMicrosecond);

// A picture load from bytes: the decode the frame pays for its icon on every full paint.
void BM_LoadFromBytes(benchmark::State& state, bool jpeg) {
  static bool started = false;
  // No BenchFrame is built here to start the module, so this benchmark does it itself, once for
  // both of its variants.
  if (!started) InitGdiplusModule(), started = true;
  // The encoded picture is made before the loop, so only decoding is timed.
  const fixtures::Bytes made = jpeg ? fixtures::Jpeg(840, 205) : fixtures::Png(840, 205);
  const ByteSet bytes(made.begin(), made.end());
  for (auto _ : state) {
    // A new Image for each round, so the timing includes freeing the decoded picture. There is no
    // cairo side here, and the benchmark's own time is the figure to read.
    Image image;
    benchmark::DoNotOptimize(image.LoadFromBytes(bytes));
  }
}
BENCHMARK_CAPTURE(BM_LoadFromBytes, png_840x205, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadFromBytes, jpeg_840x205, true)->Unit(benchmark::kMicrosecond);

}  // namespace
