/*
 * Checks the canvas and picture box controls by what ends up on screen. PNG bytes are built in
 * memory with cairo, handed to a control, and the result is read back as single pixels or as a
 * count of dark pixels, which stands for text. The last test puts several kinds of control side by
 * side and repaints them to see that the number of live GDI objects stays the same.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include "controls_fixture.h"

namespace controls_test {
namespace {

// A solid PNG of the given size and colour.
std::vector<uint8_t> SolidPng(int width, int height, COLORREF colour) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  // Cairo takes channels from 0 to 1, so a red of 200 is passed as 200 / 255.
  cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::vector<uint8_t> bytes;
  // Cairo may deliver the file in several chunks, so each is appended to the vector passed as the
  // closure. The lambda captures nothing because it has to convert to a C function pointer.
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<uint8_t>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(surface);
  return bytes;
}

class CanvasTest : public ControlsTest {};

TEST_F(CanvasTest, ShowsThePictureUnscaledAtTheTopLeft) {
  HWND canvas = Make(WC_TAVREL_CANVAS, "", 0, 64, 72, 150, 24, 1);
  const COLORREF red = RGB(200, 30, 30);
  const auto png = SolidPng(40, 12, red);
  EXPECT_TRUE(CanvasSetPicture(canvas, png.data(), png.size()));
  EXPECT_EQ(PixelOf(canvas, 5, 5), red);
  // Last pixel of the 40 by 12 picture. The next check, at 60, 18, is inside the canvas but beyond
  // the picture; stretching would turn it red.
  EXPECT_EQ(PixelOf(canvas, 39, 11), red);
  EXPECT_EQ(PixelOf(canvas, 60, 18), GetSysColor(COLOR_BTNFACE));
}

TEST_F(CanvasTest, BadBytesLeaveNoPicture) {
  HWND canvas = Make(WC_TAVREL_CANVAS, "", 0, 64, 72, 150, 24, 1);
  const auto png = SolidPng(40, 12, RGB(0, 0, 0));
  // A good black picture goes in first, so that the background colour at the end shows that it was
  // removed.
  ASSERT_TRUE(CanvasSetPicture(canvas, png.data(), png.size()));
  const uint8_t junk[] = {'<', 'h', 't', 'm', 'l', '>'};
  EXPECT_FALSE(CanvasSetPicture(canvas, junk, sizeof(junk)));
  // Half the file still begins with a valid PNG signature, so checking that alone would accept it.
  EXPECT_FALSE(CanvasSetPicture(canvas, png.data(), png.size() / 2));  // truncated
  EXPECT_FALSE(CanvasSetPicture(canvas, nullptr, 0));
  EXPECT_EQ(PixelOf(canvas, 5, 5), GetSysColor(COLOR_BTNFACE));
}

TEST_F(CanvasTest, TextsAreWrittenAndClearedWithThePicture) {
  HWND canvas = Make(WC_TAVREL_CANVAS, "", 0, 64, 72, 150, 24, 1);
  CanvasWriteText(canvas, 1, 5, "Haidian");
  EXPECT_GT(DarkPixels(canvas, {0, 0, 150, 24}), 10);
  const auto png = SolidPng(10, 10, RGB(255, 255, 255));
  CanvasSetPicture(canvas, png.data(), png.size());
  // The picture covers just 10 by 10 pixels, so a count of zero over the whole canvas means the
  // text was dropped, not painted over.
  EXPECT_EQ(DarkPixels(canvas, {0, 0, 150, 24}), 0);
  CanvasWriteText(canvas, 1, 5, "again");
  CanvasClear(canvas);
  EXPECT_EQ(DarkPixels(canvas, {0, 0, 150, 24}), 0);
  // This point lay inside the white picture, so the face colour shows that the clear removed the
  // picture as well as the text.
  EXPECT_EQ(PixelOf(canvas, 5, 5), GetSysColor(COLOR_BTNFACE));
}

TEST_F(CanvasTest, PictureBoxTakesImageBytesByMessage) {
  HWND picture = Make(WC_TAVREL_PICTURE, "", 0, 8, 8, 188, 73, 2);
  const COLORREF blue = RGB(20, 40, 220);
  const auto png = SolidPng(188, 73, blue);
  EXPECT_TRUE(controls::PictureSetImage(picture, png.data(), png.size()));
  EXPECT_EQ(PixelOf(picture, 187, 72), blue);
  // The byte count travels in wparam and the pointer in lparam; three bytes that are no image give
  // FALSE.
  EXPECT_EQ(SendMessageA(picture, PBM_SETIMAGEBYTES, 3, reinterpret_cast<LPARAM>("abc")), FALSE);
}

TEST_F(CanvasTest, PaintingLeaksNoGdiObjects) {
  HWND canvas = Make(WC_TAVREL_CANVAS, "", 0, 64, 72, 150, 24, 1);
  HWND list = Make(WC_LISTVIEWA, "", LVS_REPORT, 8, 120, 200, 100, 3, nullptr, WS_EX_CLIENTEDGE);
  HWND edit = Make(WC_EDITA, "text", ES_MULTILINE | WS_VSCROLL, 220, 120, 100, 100, 4, nullptr, WS_EX_CLIENTEDGE);
  HWND group = Make(WC_BUTTONA, "group", BS_GROUPBOX, 330, 120, 200, 150, 5);
  HWND label = Make(WC_STATICA, "label\r\ntext", SS_CENTER, 10, 20, 100, 40, 6, group);
  HWND button = Make(WC_BUTTONA, "button", BS_DEFPUSHBUTTON, 10, 70, 80, 24, 7, group);
  // Paints everything once before the baseline is taken, so objects made by the first paint are
  // already counted.
  Pump();
  const int before = win32::LiveGdiObjectCount();
  const auto png = SolidPng(40, 12, RGB(1, 2, 3));
  // The controls live through all rounds, so objects they hold are in both counts. Text and
  // enabled state alternate to give each round something new to paint, and one object lost per
  // round would leave the total five higher.
  for (int round = 0; round < 5; ++round) {
    CanvasSetPicture(canvas, png.data(), png.size());
    CanvasWriteText(canvas, 1, 5, "x");
    SendMessageA(list, LVM_SETBKCOLOR, 0, RGB(250, 250, 200));
    InvalidateRect(edit, nullptr, TRUE);
    SetWindowTextA(label, round % 2 ? "odd" : "even");
    EnableWindow(button, round % 2);
    InvalidateRect(group, nullptr, TRUE);
    Pump();
  }
  EXPECT_EQ(win32::LiveGdiObjectCount(), before);
}

}  // namespace
}  // namespace controls_test
