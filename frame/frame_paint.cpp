#include "frame/frame_state.h"
#include "frame/item_redraw.h"
#include "frame/pictures.h"
#include "gdiplus/pen.h"
#include "gdiplus/string_format.h"
#include "platform/runtime/gbk.h"
#include "platform/win32/win32.h"

using namespace frame_geometry;

namespace {

// The GDI+ code for pixel units, so a font size of 13 means 13 pixels at any screen resolution.
constexpr std::int32_t kUnitPixel = 2;

// FillRect leaves out the right column and bottom row, so fills that share a coordinate meet
// without overlapping.
void FillSolid(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  RECT rect{left, top, right, bottom};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// An outline one pixel wide reaches x + width and y + height, so it spans one pixel more each way
// than the numbers passed.
void DrawFrameLine(Graphics& buffer, ARGB colour, float x, float y, float width, float height) {
  Pen pen;
  pen.Create(colour, 1.0f);
  buffer.DrawRectangle(pen, x, y, width, height);
  pen.Delete();
}

// Swaps the visible page, or does nothing if it is already shown. LayoutFrame resizes just the
// shown page, so one that was hidden during a resize gets its size here, before it appears.
void ShowTabPage(PageTab& tab) {
  SkinFrameGlobals& g = Fg();
  if (tab.Page == g.ShownPage) return;
  ShowWindow(g.ShownPage, SW_HIDE);
  g.ShownPage = tab.Page;
  MoveWindow(g.ShownPage, 0, 0, g.PageContainer.GetWidth(), g.PageContainer.GetHeight(), TRUE);
  ShowWindow(g.ShownPage, SW_SHOWNORMAL);
}

void PaintChrome(Graphics& buffer, int w) {
  SkinFrameGlobals& g = Fg();
  SkinRecord& skin = g.CurrentSkin;
  if (skin.ColorOnly == 1)
    FillSolid(g.FrameBufferDC, 0, 0, w, kHeaderHeight, skin.BackColor);
  else if (skin.Number != 1)
    buffer.DrawImageRectRect(skin.Picture, 0, 0, static_cast<float>(w), kHeaderHeight, 0, 5,
                             static_cast<float>(skin.Picture.GetWidth()), kHeaderHeight, kUnitPixel);
  g.ScratchImage.LoadFromBytes(g.FrameState.IconBytes);
  buffer.DrawImage(g.ScratchImage, 10, 7, 16, 16);

  FontCollection installed;
  FontFamily family;
  family.CreateFromName(GBK("宋体"), &installed);
  Font font;
  font.Create(family, 13, 0, kUnitPixel);
  buffer.DrawImage(g.Button(kSkinButtonSlot).NormalImage, static_cast<float>(w - 28), 81, 14, 14);
  SolidBrush brush;
  brush.Create(ToArgb(skin.TextColor));
  for (auto& tab : g.PageTabs) {
    buffer.DrawImage(tab->Icon, static_cast<float>(tab->Rect.x), kTabTop, kTabWidth, 51);
    buffer.DrawString(tab->Caption, font, brush, tab->CaptionBox);
  }
  brush.Delete();
  font.Delete();
  brush.Create(ToArgb(0xFFFFFF));
  font.Create(family, 13, 1, kUnitPixel);
  buffer.DrawString(g.FrameState.Title, font, brush, RectF{28, 9, 0, 0});
  font.Delete();
  brush.Delete();
  family.Delete();
}

void PaintBody(Graphics& buffer, int w, int h) {
  SkinFrameGlobals& g = Fg();
  const COLORREF back = g.CurrentSkin.BackColor;
  const int status_top = h - kStatusBand;
  FillSolid(g.FrameBufferDC, 0, kHeaderHeight, kBorder, h - 2, back);
  FillSolid(g.FrameBufferDC, w - kBorder, kHeaderHeight, w, h - 2, back);
  FillSolid(g.FrameBufferDC, kBorder, kHeaderHeight, w - kBorder, status_top, 0xFFFFFF);
  // The first full paint, which Attach causes, makes the page container.
  if (!g.PageContainer.Exists())
    g.PageContainer.Create(g.FrameState.Window, Text(), kBorder, kHeaderHeight, ContainerWidth(w), ContainerHeight(h));
  FillSolid(g.FrameBufferDC, kBorder, status_top, w - 1, h - 2, back);
  DrawFrameLine(buffer, ToArgb(0x000000, 100), 3, 102, static_cast<float>(w - 7), static_cast<float>(h - 129));
  DrawFrameLine(buffer, ToArgb(0x000000, 155), 1, 1, static_cast<float>(w - 3), static_cast<float>(h - 5));
  DrawFrameLine(buffer, ToArgb(0xFFFFFF, 80), 2, 2, static_cast<float>(w - 5), static_cast<float>(h - 8));
  if (g.FrameState.Resizable == 1) {
    g.ScratchImage.LoadFromBytes(PictureBytes(FramePicture::SizeGrip));
    buffer.DrawImage(g.ScratchImage, static_cast<float>(w - 13), static_cast<float>(h - 14), 9, 8);
  }
  TitleButton& skin_button = g.Button(kSkinButtonSlot);
  if (skin_button.State == item_state::kPressed) {
    buffer.DrawImage(skin_button.PressedImage, static_cast<float>(w - 35), 77, 28, 22);
    buffer.DrawImage(skin_button.NormalImage, static_cast<float>(w - 27), 82, 14, 14);
  }
}

}  // namespace

// COLORREF keeps red in its low byte and ARGB keeps blue there, so the two swap: 0x336699 becomes
// 0xFF996633. Just the low byte of alpha counts, and leaving it out means opaque.
ARGB ToArgb(COLORREF colour, OptionalArg<int> alpha) {
  const ARGB a = static_cast<ARGB>(alpha.Or(255)) & 0xFF;
  const ARGB r = colour & 0xFF, green = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  return (a << 24) | (r << 16) | (green << 8) | b;
}

void PaintFrame() {
  if (!FrameReady()) return;
  SkinFrameGlobals& g = Fg();
  const int w = g.FrameState.Width, h = g.FrameState.Height;
  HWND window = g.FrameState.Window;
  HDC dc = GetDC(window);
  g.FrameBuffer.CreateBuffered(dc, w, h);
  g.FrameBufferDC = g.FrameBuffer.GetMemoryDC();
  PaintChrome(g.FrameBuffer, w);
  PaintBody(g.FrameBuffer, w, h);
  g.FrameBuffer.BlitTo(0, 0, w, h - 2, SRCCOPY);
  ReleaseDC(window, dc);
  g.ScratchImage.Dispose();

  for (int i = 1; i <= g.PageCount; ++i) {
    if (g.Tab(i).State != item_state::kSelected) continue;
    DrawPageTab(i);
    break;
  }
  for (int slot = 1; slot <= 5; ++slot) DrawTitleButton(slot, 255);
  if (!g.FrameState.StatusText.empty()) DrawStatusText(g.FrameState.StatusText, g.CurrentSkin.TextColor);
}

// Sending the message paints before the call returns, with no need for an invalid region.
void RepaintFrame() {
  if (!FrameReady()) return;
  SendMessageA(Fg().FrameState.Window, WM_PAINT, 0, 0);
}

// A normal or inert tab gets no overlay. Indexes outside 1 to PageCount are ignored.
void DrawPageTab(int i) {
  if (!FrameReady() || i < 1 || i > Fg().PageCount) return;
  SkinFrameGlobals& g = Fg();
  PageTab& tab = g.Tab(i);
  RedrawItem(
      g.FrameState.Window, g.FrameBufferDC, tab.Rect.x, 28, kTabWidth, kTabHeight, true,
      [&](Graphics& item) {
        if (tab.State == item_state::kHover) item.DrawImage(g.TabHoverOverlay, 0, 0, kTabWidth, kTabHeight);
        if (tab.State != item_state::kSelected) return;
        item.DrawImage(g.TabSelectedOverlay, 0, 0, kTabWidth, kTabHeight);
        ShowTabPage(tab);
      },
      [&](Graphics& item) { item.AlphaBlendTo(tab.Rect.x + 1, 29, kTabWidth, kTabHeight, 255); });
}

// The state picks the picture and alpha its opacity, which is how FadeStep fades a hover in. Slot
// 6 is turned away because DrawSkinButton handles it.
void DrawTitleButton(int slot, OptionalArg<int> alpha) {
  if (!FrameReady() || slot < 1 || slot > 5) return;
  SkinFrameGlobals& g = Fg();
  TitleButton& button = g.Button(slot);
  const PixelRect rect = button.Rect;
  RedrawItem(
      g.FrameState.Window, g.FrameBufferDC, rect.x, rect.y, rect.width, rect.height, false,
      [&](Graphics& item) {
        const float w = static_cast<float>(rect.width), h = static_cast<float>(rect.height);
        if (button.State == item_state::kNormal) item.DrawImage(button.NormalImage, 0, 0, w, h);
        if (button.State == item_state::kHover) item.DrawImage(button.HoverImage, 0, 0, w, h);
        if (button.State == item_state::kPressed) item.DrawImage(button.PressedImage, 0, 0, w, h);
      },
      [&](Graphics& item) { item.AlphaBlendTo(rect.x, rect.y + 1, rect.width, rect.height, alpha.Or(255) & 0xFF); });
}

// Draws 28 by 22 pixels at row 77, while the button's stored rectangle starts at row 80 and serves
// for hit tests.
void DrawSkinButton(OptionalArg<int> alpha) {
  if (!FrameReady()) return;
  SkinFrameGlobals& g = Fg();
  TitleButton& button = g.Button(kSkinButtonSlot);
  RedrawItem(
      g.FrameState.Window, g.FrameBufferDC, button.Rect.x, 77, 28, 22, true,
      [&](Graphics& item) {
        if (button.State == item_state::kHover) item.DrawImage(button.HoverImage, 0, 0, 28, 22);
        if (button.State != item_state::kPressed) return;
        item.DrawImage(button.PressedImage, 0, 0, 28, 22);
        item.DrawImage(button.NormalImage, 8, 5, 14, 14);
      },
      [&](Graphics& item) { item.AlphaBlendTo(g.FrameState.Width - 34, 78, 28, 22, alpha.Or(255) & 0xFF); });
}

void DrawStatusText(const Text& text, OptionalArg<COLORREF> colour) {
  if (!FrameReady()) return;
  SkinFrameGlobals& g = Fg();
  // Kept so that the next full paint can draw the text again; the colour is not kept.
  g.FrameState.StatusText = text;
  const COLORREF text_colour = colour.given ? colour.value : g.CurrentSkin.TextColor;
  const int width = g.FrameState.Width - 17, height = 15;
  HWND window = g.FrameState.Window;
  HDC dc = GetDC(window);
  Graphics strip;
  strip.CreateBuffered(dc, width, height);
  SolidBrush back;
  back.Create(ToArgb(g.CurrentSkin.BackColor));
  // The strip is copied whole over the old one, so this fill is what erases the previous text, and
  // an empty text clears the line.
  strip.FillRectangle(back, 0, 0, static_cast<float>(width), static_cast<float>(height));
  Font font;
  font.CreateByName(GBK("宋体"), 13, 0, kUnitPixel);
  SolidBrush fore;
  fore.Create(ToArgb(text_colour));
  strip.DrawString(text, font, fore, RectF{0, 0, 0, 0});
  strip.BlitTo(6, g.FrameState.Height - 21, width, height, SRCCOPY);
  strip.Delete();
  ReleaseDC(window, dc);
  fore.Delete();
  font.Delete();
  back.Delete();
}
