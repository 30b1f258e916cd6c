/*
 * Runs the small window in which the user picks a numbered skin or a plain colour. Creation loads
 * pictures and hit rectangles, selects a tab and hooks the window; a full paint then draws the
 * panel into a kept buffer. Mouse messages change the State of tabs, thumbnails and swatches in
 * the shared frame globals, and a changed item is redrawn alone from that buffer, so a full paint
 * has to come first. A press on a thumbnail or swatch records the choice in CurrentSkin and passes
 * it to ApplySkin.
 */
#include "frame/frame_state.h"
#include "frame/item_redraw.h"
#include "frame/pictures.h"
#include "gdiplus/pen.h"
#include "platform/runtime/runtime.h"
#include "platform/win32/win32.h"

namespace {

const char kChooser[] = "SkinChooser";
constexpr int kChooserWidth = 218;
constexpr int kChooserHeight = 173;

// COLORREF order is 0x00BBGGRR, so the first entry, 0x00007E, is a dark red. Entries run row by
// row, twelve to a row with a grey last. They must follow the layout of the palette picture,
// because the user sees the picture but a press applies the value from here.
constexpr COLORREF kPalette[84] = {
    0x00007E, 0x004A84, 0x006774, 0x006A48, 0x565C00, 0x6C4B0B, 0x583100, 0x4C0001, 0x4A002F, 0x400050, 0x350170,
    0x202020, 0x000096, 0x005496, 0x008996, 0x00764D, 0x616800, 0x825500, 0x743C00, 0x742E00, 0x410044, 0x3F0166,
    0x2E00A4, 0x353535, 0x0000B2, 0x0069AC, 0x01B6C2, 0x0F946A, 0x7A8200, 0xAA7400, 0x864B00, 0x843400, 0x7A0053,
    0x560088, 0x3500BE, 0x4F4F4F, 0x0500E6, 0x0791E8, 0x00CFDC, 0x14AD7C, 0x8F9C00, 0xB88600, 0xBE6733, 0x9E4600,
    0x86005B, 0x631EA9, 0x4600E6, 0x6E6E6E, 0x2B44D8, 0x0095F4, 0x00E1F0, 0x1FC28E, 0x9DAC00, 0xE49C01, 0xC98944,
    0xC56A4A, 0xA6317B, 0x700CD7, 0x7366EB, 0x8F8F8F, 0x4169EC, 0x31AFFF, 0x53F0FF, 0x65D4B3, 0xB7C207, 0xF4B801,
    0xE89665, 0xC4806B, 0xA05789, 0x965FE8, 0x8880F5, 0xACACAC, 0x759BF2, 0x8AC6F9, 0x8FF5FF, 0x98E1CA, 0xC8CC85,
    0xF4CB7D, 0xDAAB89, 0xCA978D, 0xBC89A9, 0xBB9EF1, 0x9C9CF1, 0xC6C6C6,
};

// A press in this area, gaps between thumbnails included, clears the selection of the other
// thumbnails; a press on the tabs above it leaves the selection alone.
const PixelRect kThumbnailArea{6, 33, 200, 128};

HWND ChooserWindow() { return WindowHandle(kChooser); }

// One item redraw from the kept chooser picture, put back where it came from.
template <class Draw>
void RedrawChooserItem(const PixelRect& at, int width, int height, bool smooth, Draw draw) {
  // The kept picture has the window's own coordinates, so one point serves as source and
  // destination. ChooserBufferDC comes from PaintChooser and has to be valid here.
  RedrawItem(ChooserWindow(), Fg().ChooserBufferDC, at.x, at.y, width, height, smooth, draw,
             [&](Graphics& item) { item.BlitTo(at.x, at.y, width, height, SRCCOPY); });
}

void LoadChooserTab(ChooserTab& tab, FramePicture normal, FramePicture hover, FramePicture selected) {
  tab.NormalImage.LoadFromBytes(PictureBytes(normal));
  tab.HoverImage.LoadFromBytes(PictureBytes(hover));
  tab.SelectedImage.LoadFromBytes(PictureBytes(selected));
}

void BuildChooserItems() {
  SkinFrameGlobals& g = Fg();
  g.ChooserTabBackground.LoadFromBytes(PictureBytes(FramePicture::ChooserTabBackground));
  LoadChooserTab(g.ChooserTabAt(1), FramePicture::TabSkinsNormal, FramePicture::TabSkinsHover,
                 FramePicture::TabSkinsSelected);
  LoadChooserTab(g.ChooserTabAt(2), FramePicture::TabColoursNormal, FramePicture::TabColoursHover,
                 FramePicture::TabColoursSelected);
  g.ThumbnailHoverFrame.LoadFromBytes(PictureBytes(FramePicture::ThumbHoverFrame));
  g.ThumbnailSelectedFrame.LoadFromBytes(PictureBytes(FramePicture::ThumbSelectedFrame));
  for (int i = 1; i <= 9; ++i) {
    // Row and column in a 3 x 3 grid: i = 5 gives r = 1 and c = 1, so its rectangle starts at 6 +
    // 68 = 74 and 33 + 43 = 76. The steps are one pixel larger than the 67 x 42 size, which leaves
    // a gap.
    const int r = (i - 1) / 3, c = (i - 1) % 3;
    g.Thumbnail(i).Picture.LoadFromBytes(ThumbnailBytes(i));
    g.Thumbnail(i).Rect = {6 + 68 * c, 33 + 43 * r, 67, 42};
  }
  g.ChooserTabAt(1).Rect = {0, 0, 40, 30};
  g.ChooserTabAt(2).Rect = {40, 0, 40, 30};
}

void BuildSwatches() {
  for (int j = 1; j <= 84; ++j) {
    // Twelve to a row: j = 14 gives r = 1, c = 1 and the rectangle {23, 52, 16, 17}. The visible
    // colour cells come from the palette picture; these rectangles find the swatch under the mouse
    // and place its highlight.
    const int r = (j - 1) / 12, c = (j - 1) % 12;
    Fg().Swatch(j).Color = kPalette[j - 1];
    Fg().Swatch(j).Rect = {6 + 17 * c, 34 + 18 * r, 16, 17};
  }
}

void DrawThumbnail(int i) {
  if (i < 1 || i > 9) return;
  SkinFrameGlobals& g = Fg();
  SkinThumbnail& thumbnail = g.Thumbnail(i);
  RedrawChooserItem(thumbnail.Rect, 67, 42, true, [&](Graphics& item) {
    // The kept picture holds the thumbnail without frames, so a state adds its own on top, and the
    // normal state, adding nothing, wipes an earlier frame away.
    switch (thumbnail.State) {
      case item_state::kHover: item.DrawImage(g.ThumbnailHoverFrame, 0, 0, 67, 42); break;
      case item_state::kSelected:
        item.DrawImage(thumbnail.Picture, 0, 0, 67, 42);
        item.DrawImage(g.ThumbnailSelectedFrame, 0, 0, 67, 42);
        break;
      case item_state::kSelectedHover:
        item.DrawImage(g.ThumbnailSelectedFrame, 0, 0, 67, 42);
        item.DrawImage(g.ThumbnailHoverFrame, 0, 0, 67, 42);
        break;
      default: break;
    }
  });
}

void DrawSwatch(int j) {
  if (j < 1 || j > 84) return;
  ColorSwatch& swatch = Fg().Swatch(j);
  // The 18 x 18 block holds the 16 x 17 highlight drawn one pixel in. The next swatch starts 17
  // further on and its highlight at 18, so this redraw does not cut into it.
  RedrawChooserItem(swatch.Rect, 18, 18, false, [&](Graphics& item) {
    if (swatch.State == item_state::kNormal) return;
    Image highlight;
    highlight.LoadFromBytes(PictureBytes(FramePicture::SwatchHighlight));
    item.DrawImage(highlight, 1, 0, 16, 17);
    highlight.Dispose();
  });
}

void DrawChooserTab(int k) {
  if (k < 1 || k > 2) return;
  SkinFrameGlobals& g = Fg();
  ChooserTab& tab = g.ChooserTabAt(k);
  const PixelRect at{tab.Rect.x, 0, 40, 30};
  RedrawChooserItem(at, 40, 30, true, [&](Graphics& item) {
    if (tab.State == item_state::kNormal) item.DrawImage(tab.NormalImage, 0, 0, 40, 30);
    if (tab.State == item_state::kHover) item.DrawImage(tab.HoverImage, 0, 0, 40, 30);
    if (tab.State != item_state::kSelected) return;
    item.DrawImage(g.ChooserTabBackground, 0, 0, 40, 30);
    item.DrawImage(tab.SelectedImage, 0, 0, 40, 30);
  });
}

void PaintChooser() {
  SkinFrameGlobals& g = Fg();
  HWND window = ChooserWindow();
  const int width = GetWidth({kChooser, ""});
  HDC dc = GetDC(window);
  g.ChooserBuffer.CreateBuffered(dc, kChooserWidth, kChooserHeight);
  g.ChooserBufferDC = g.ChooserBuffer.GetMemoryDC();
  SolidBrush white;
  white.Create(ToArgb(0xFFFFFF, 255));
  g.ChooserBuffer.FillRectangle(white, 0, 0, kChooserWidth, kChooserHeight);
  Image picture;
  picture.LoadFromBytes(PictureBytes(FramePicture::ChooserPanel));
  g.ChooserBuffer.DrawImage(picture, 0, 0, kChooserWidth, kChooserHeight);
  Pen line;
  line.Create(ToArgb(0xE3E2DF), 1.0f);
  g.ChooserBuffer.DrawLine(line, 1, 28, static_cast<float>(width - 5), 28);
  ChooserTab& skins = g.ChooserTabAt(1);
  ChooserTab& colours = g.ChooserTabAt(2);
  // The skins tab wins if both are marked selected: resetting the other State here keeps the
  // colours block below from drawing over the thumbnails.
  if (skins.State == item_state::kSelected) {
    colours.State = item_state::kNormal;
    g.ChooserBuffer.DrawImage(g.ChooserTabBackground, 0, 0, 40, 30);
    g.ChooserBuffer.DrawImage(skins.SelectedImage, 0, 0, 40, 30);
    g.ChooserBuffer.DrawImage(colours.NormalImage, 40, 0, 40, 30);
    for (SkinThumbnail& thumbnail : g.SkinThumbnails)
      g.ChooserBuffer.DrawImage(thumbnail.Picture, static_cast<float>(thumbnail.Rect.x),
                                static_cast<float>(thumbnail.Rect.y), 67, 42);
  }
  if (colours.State == item_state::kSelected) {
    g.ChooserBuffer.DrawImage(g.ChooserTabBackground, 40, 0, 40, 30);
    g.ChooserBuffer.DrawImage(skins.NormalImage, 0, 0, 40, 30);
    g.ChooserBuffer.DrawImage(colours.SelectedImage, 40, 0, 40, 30);
    picture.LoadFromBytes(PictureBytes(FramePicture::ChooserPalette));
    g.ChooserBuffer.DrawImage(picture, 6, 33, 206, 128);
  }
  // Selection marks are drawn after this copy, straight to the window. The buffer must stay free
  // of them, or a later redraw to the normal state would bring the old mark back.
  g.ChooserBuffer.BlitAll(SRCCOPY);
  ReleaseDC(window, dc);
  const SkinRecord& skin = g.CurrentSkin;
  if (skin.ColorOnly == 0 && skins.State == item_state::kSelected && skin.Number >= 1 && skin.Number <= 9) {
    g.Thumbnail(skin.Number).State = item_state::kSelected;
    DrawThumbnail(skin.Number);
  }
  if (g.LastChosenItem != 0 && colours.State == item_state::kSelected && g.LastChosenItem <= 84) {
    g.Swatch(g.LastChosenItem).State = item_state::kSelected;
    DrawSwatch(g.LastChosenItem);
  }
  white.Delete();
  line.Delete();
  picture.Dispose();
}

void ChooserMouseMove(int x, int y) {
  SkinFrameGlobals& g = Fg();
  const PixelPoint p{x, y};
  if (g.ChooserTabAt(1).State == item_state::kSelected) {
    for (int i = 1; i <= 9; ++i) {
      SkinThumbnail& thumbnail = g.Thumbnail(i);
      if (PointInRect(thumbnail.Rect, p)) {
        if (g.LastChosenItem != 0) thumbnail.State = item_state::kNormal;
        // Hovering adds the hover look: normal to hover, selected to selected and hovered.
        if (thumbnail.State == item_state::kNormal || thumbnail.State == item_state::kSelected) {
          thumbnail.State += 1;
          DrawThumbnail(i);
        }
      } else if (thumbnail.State == item_state::kHover || thumbnail.State == item_state::kSelectedHover) {
        // Hover looks lie one above their base state, so this undoes the step: hover returns to
        // normal, selected and hovered to selected. Renumbering item_state would break both steps.
        thumbnail.State -= 1;
        DrawThumbnail(i);
      }
    }
  }
  for (int k = 1; k <= 2; ++k)
    if (FollowHover(g.ChooserTabAt(k).State, g.ChooserTabAt(k).Rect, p)) DrawChooserTab(k);
  // Thumbnails and swatches share the same part of the window; without this return, hidden
  // swatches would be painted over the thumbnails.
  if (g.ChooserTabAt(2).State != item_state::kSelected) return;
  for (int j = 1; j <= 84; ++j)
    if (FollowHover(g.Swatch(j).State, g.Swatch(j).Rect, p)) DrawSwatch(j);
}

void PressThumbnails(const PixelPoint& p) {
  SkinFrameGlobals& g = Fg();
  for (int i = 1; i <= 9; ++i) {
    SkinThumbnail& thumbnail = g.Thumbnail(i);
    if (PointInRect(thumbnail.Rect, p)) {
      if (thumbnail.State == item_state::kSelectedHover) continue;
      thumbnail.State = item_state::kSelectedHover;
      // CurrentSkin is filled in before ApplySkin runs. For a press at (80, 80), i = 5 matches,
      // Number becomes 5 and ColorOnly 0, and the other turns of the loop clear whatever was
      // selected.
      g.CurrentSkin.Number = i;
      g.CurrentSkin.ColorOnly = 0;
      g.LastChosenItem = i;
      DrawThumbnail(i);
      ApplySkin(i, {});
    } else if (PointInRect(kThumbnailArea, p) &&
               (thumbnail.State == item_state::kSelected || thumbnail.State == item_state::kSelectedHover)) {
      thumbnail.State = item_state::kNormal;
      DrawThumbnail(i);
    }
  }
}

void PressSwatches(const PixelPoint& p) {
  SkinFrameGlobals& g = Fg();
  for (int j = 1; j <= 84; ++j) {
    ColorSwatch& swatch = g.Swatch(j);
    if (PointInRect(swatch.Rect, p)) {
      // Pressing the selected swatch again does nothing, so its colour is not applied twice.
      if (swatch.State == item_state::kSelected) continue;
      swatch.State = item_state::kSelected;
      // ColorOnly = 1 makes OnChooserCreated select the colours tab and keeps PaintChooser from
      // marking a thumbnail; Number is left as it was here.
      g.CurrentSkin.ColorOnly = 1;
      g.CurrentSkin.BackColor = swatch.Color;
      g.LastChosenItem = j;
      DrawSwatch(j);
      ApplySkin({}, swatch.Color);
    } else if (swatch.State == item_state::kSelected) {
      swatch.State = item_state::kNormal;
      DrawSwatch(j);
    }
  }
}

// Whether a point lies on one of the items the chooser shows now.
bool OnChooserItem(const PixelPoint& p) {
  SkinFrameGlobals& g = Fg();
  for (const ChooserTab& tab : g.ChooserTabs)
    if (PointInRect(tab.Rect, p)) return true;
  if (g.ChooserTabAt(1).State == item_state::kSelected)
    for (const SkinThumbnail& thumbnail : g.SkinThumbnails)
      if (PointInRect(thumbnail.Rect, p)) return true;
  if (g.ChooserTabAt(2).State == item_state::kSelected)
    for (const ColorSwatch& swatch : g.ColorSwatches)
      if (PointInRect(swatch.Rect, p)) return true;
  return false;
}

void ChooserMouseDown(int x, int y) {
  SkinFrameGlobals& g = Fg();
  const PixelPoint p{x, y};
  // A press on an item keeps the mouse until its release, as the frame's own items do.
  if (OnChooserItem(p)) SetCapture(ChooserWindow());
  // Thumbnails are tested before a tab switch and swatches after it. A press that has just opened
  // the colours tab therefore reaches PressSwatches too, but tabs end at y = 30 and swatches begin
  // at 34, so it picks no colour.
  if (g.ChooserTabAt(1).State == item_state::kSelected) PressThumbnails(p);
  if (PointInRect(g.ChooserTabAt(1).Rect, p) && g.ChooserTabAt(1).State != item_state::kSelected) {
    // Both states change before Redraw, since PaintChooser reads them to decide which tab's
    // content to draw.
    g.ChooserTabAt(1).State = item_state::kSelected;
    g.ChooserTabAt(2).State = item_state::kNormal;
    Redraw({kChooser, ""});
  }
  if (PointInRect(g.ChooserTabAt(2).Rect, p) && g.ChooserTabAt(2).State != item_state::kSelected) {
    g.ChooserTabAt(1).State = item_state::kNormal;
    g.ChooserTabAt(2).State = item_state::kSelected;
    Redraw({kChooser, ""});
  }
  if (g.ChooserTabAt(2).State == item_state::kSelected) PressSwatches(p);
}

LRESULT CALLBACK ChooserWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The hook with the original procedure lives in the frame globals, so once those are freed only
  // the default procedure is left to call.
  if (SkinFrameState == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  SkinFrameGlobals& g = Fg();
  switch (message) {
    case WM_PAINT:
      g.ChooserHook.PaintBegin();
      PaintChooser();
      g.ChooserHook.PaintEnd();
      break;
    case WM_MOUSEMOVE: ChooserMouseMove(LowWord(lparam), HighWord(lparam)); break;
    case WM_LBUTTONDOWN: ChooserMouseDown(LowWord(lparam), HighWord(lparam)); break;
    case WM_LBUTTONUP:
      // Released only if this window holds the capture, so another window's capture stays.
      if (GetCapture() == window) ReleaseCapture();
      break;
    default: break;
  }
  return g.ChooserHook.CallOriginal(window, message, wparam, lparam);
}

}  // namespace

void OnChooserCreated() {
  if (!FrameReady()) return;
  SkinFrameGlobals& g = Fg();
  RECT frame{};
  GetWindowRect(g.FrameState.Window, &frame);
  // Pictures, rectangles and the open tab are ready before the hook goes in, because from then on
  // paint and mouse messages reach code that uses them.
  BuildChooserItems();
  BuildSwatches();
  if (g.CurrentSkin.ColorOnly == 1)
    g.ChooserTabAt(2).State = item_state::kSelected;
  else
    g.ChooserTabAt(1).State = item_state::kSelected;
  const ControlRef chooser{kChooser, ""};
  // The chooser belongs to the framed window, so it stays above it while it is open.
  SetWindowLongPtrA(ChooserWindow(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(g.FrameState.Window));
  g.ChooserHook.Hook(ChooserWindow(), ChooserWindowProc);
  g.ChooserHook.SetRoundRegion(0, 0, GetWidth(chooser) - 1, GetHeight(chooser) - 2, 4, 4, true);
  SetLeft(chooser, frame.left + g.FrameState.Width - 218);
  // The runtime sends no size change for a window loaded at its layout size: place it now.
  OnChooserSizeChanged();
}

void OnChooserSizeChanged() {
  if (!FrameReady()) return;
  RECT frame{};
  GetWindowRect(Fg().FrameState.Window, &frame);
  const ControlRef chooser{kChooser, ""};
  // Right-aligned to the frame: frame.left = 100 and a width of 900 give 777, so the 218-pixel
  // chooser ends at 995, five pixels inside the frame's edge.
  SetLeft(chooser, frame.left + Fg().FrameState.Width - 223);
  SetTop(chooser, frame.top + 99);
}

void OnChooserDestroy() {
  if (SkinFrameState == nullptr) return;
  Fg().ChooserBuffer.Delete();
  // The handle came from the deleted buffer, so it is cleared along with it.
  Fg().ChooserBufferDC = nullptr;
}
