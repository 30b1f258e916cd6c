// The frame's module-level state, shared by the frame's units and the skin chooser. One
// frame per process: InitSkinFrameGlobals creates it, FreeSkinFrameGlobals destroys it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "frame/control_module.h"
#include "frame/skin_frame.h"
#include "frame/window_hook.h"
#include "gdiplus/graphics.h"
#include "gdiplus/image.h"

struct PixelRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};
struct PixelPoint {
  std::int32_t x = 0, y = 0;
};

// The states the items keep, as numbers in their records.
namespace item_state {
constexpr std::int32_t kNormal = 0;
constexpr std::int32_t kHover = 1;
constexpr std::int32_t kPressed = 2;         // a title button held down; the skin button while the chooser is open
constexpr std::int32_t kSelected = 2;        // a tab, chooser tab, thumbnail or swatch
constexpr std::int32_t kSelectedHover = 3;   // a thumbnail
constexpr std::int32_t kInert = 5;           // a page tab while the chooser is open
}  // namespace item_state

// What a title button does when clicked.
enum class ButtonAction { none, close, maximize, minimize, help, menu, skin };

// The frame's layout in client pixels of the framed window (W and H its outer size).
namespace frame_geometry {
constexpr int kHeaderHeight = 103;  // the header band; the page area starts below it
constexpr int kBorder = 4;          // each side border
constexpr int kStatusBand = 27;     // the status strip and the two rows under it
constexpr int kTabWidth = 76, kTabHeight = 71;
constexpr int kTabTop = 31;         // where the tabs' hit areas and pictures start
// The page container: inside the borders, between the header and the status strip.
inline int ContainerWidth(int w) { return w - 2 * kBorder; }
inline int ContainerHeight(int h) { return h - kHeaderHeight - kStatusBand; }
}  // namespace frame_geometry

struct SkinRecord {
  Image Picture;
  std::int32_t Number = 0;
  COLORREF BackColor = 0;
  COLORREF TextColor = 0;
  std::int32_t ColorOnly = 0;
};

struct FrameRecord {
  HWND Window = nullptr;
  ByteSet IconBytes;
  Text Title;
  std::int32_t Width = 0, Height = 0;
  std::int32_t MinWidth = 0, MinHeight = 0;
  std::int32_t HasMaximize = 0, HasMinimize = 0, HasHelp = 0, HasMenu = 0;
  std::int32_t Resizable = 0;
  Text StatusText;
};

struct TitleButton {
  PixelRect Rect;
  std::int32_t State = 0;  // 0 normal, 1 hovered, 2 pressed (skin button: chooser open)
  Image NormalImage, HoverImage, PressedImage;
  Text Name;
  ButtonAction Action = ButtonAction::none;
  ButtonHandler Handler = nullptr;
};

struct PageTab {
  PixelRect Rect;
  std::int32_t State = 0;  // 0 normal, 1 hovered, 2 selected, 5 inert while the chooser is open
  Image Icon;
  Text Caption;
  RectF CaptionBox{0, 0, 0, 0};
  HWND Page = nullptr;
  TabHandler Handler = nullptr;
};

struct ChooserTab {
  PixelRect Rect;
  std::int32_t State = 0;  // 0 normal, 1 hovered, 2 selected
  Image NormalImage, HoverImage, SelectedImage;
};

struct SkinThumbnail {
  Image Picture;
  PixelRect Rect;
  std::int32_t State = 0;  // 0 normal, 1 hovered, 2 selected, 3 selected and hovered
};

struct ColorSwatch {
  PixelRect Rect;
  std::int32_t State = 0;  // 0 normal, 1 hovered, 2 selected
  COLORREF Color = 0;
};

struct SkinFrameGlobals {
  SkinRecord CurrentSkin;
  FrameRecord FrameState;
  Image TabHoverOverlay;
  Image TabSelectedOverlay;
  std::array<TitleButton, 6> TitleButtons;  // slots 1-5 close and optional buttons, 6 the skin button
  WindowHook FrameHook;
  std::int32_t PageCount = 0;
  std::vector<std::unique_ptr<PageTab>> PageTabs;
  StaticButton PageContainer;
  HWND ShownPage = nullptr;
  Graphics FrameBuffer;
  HDC FrameBufferDC = nullptr;
  Image ScratchImage;
  std::int32_t FadeAlpha = 0;
  Text ResizeZone;
  std::int32_t PressMissed = 0;
  std::int32_t Maximized = 0;
  HDC ChooserBufferDC = nullptr;
  Graphics ChooserBuffer;
  std::array<ChooserTab, 2> ChooserTabs;
  WindowHook ChooserHook;
  Image ChooserTabBackground;
  Image ThumbnailHoverFrame;
  Image ThumbnailSelectedFrame;
  std::array<SkinThumbnail, 9> SkinThumbnails;
  std::array<ColorSwatch, 84> ColorSwatches;
  std::int32_t LastChosenItem = 0;

  // 1-based, as the frame numbers them.
  TitleButton& Button(int slot) { return TitleButtons[static_cast<std::size_t>(slot - 1)]; }
  PageTab& Tab(int i) { return *PageTabs[static_cast<std::size_t>(i - 1)]; }
  ChooserTab& ChooserTabAt(int k) { return ChooserTabs[static_cast<std::size_t>(k - 1)]; }
  SkinThumbnail& Thumbnail(int i) { return SkinThumbnails[static_cast<std::size_t>(i - 1)]; }
  ColorSwatch& Swatch(int j) { return ColorSwatches[static_cast<std::size_t>(j - 1)]; }
};

extern std::unique_ptr<SkinFrameGlobals> SkinFrameState;
inline SkinFrameGlobals& Fg() { return *SkinFrameState; }
inline bool FrameReady() { return SkinFrameState != nullptr && SkinFrameState->FrameState.Window != nullptr; }

constexpr int kSkinButtonSlot = 6;
constexpr UINT_PTR kFadeTimerId = 1988;

// Skins (skins.cpp).
void ApplySkin(OptionalArg<int> skin, OptionalArg<COLORREF> colour);
Text ConfigPath();
void DefaultHandler();
void DefaultTabHandler(int tab_index);
Text RemoveSpaces(const Text& text);

// Painting (frame_paint.cpp).
ARGB ToArgb(COLORREF colour, OptionalArg<int> alpha = {});
void PaintFrame();
void RepaintFrame();
void DrawPageTab(int i);
void DrawTitleButton(int slot, OptionalArg<int> alpha = {});
void DrawSkinButton(OptionalArg<int> alpha = {});
void DrawStatusText(const Text& text, OptionalArg<COLORREF> colour = {});

// Input (frame_input.cpp).
LRESULT CALLBACK FrameWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
int LowWord(LPARAM lparam);
int HighWord(LPARAM lparam);
bool PointInRect(const PixelRect& rect, const PixelPoint& point);
void LayoutFrame();
// The six title-button rectangles for the stored width.
void PlaceTitleButtons();
void HandleMouseMove(int x, int y);
// Normal and hovered follow the mouse into and out of `rect`; true when the state changed.
bool FollowHover(std::int32_t& state, const PixelRect& rect, const PixelPoint& point);
void HandleMouseDown(int x, int y);
void HandleMouseUp(int x, int y);
void FadeStep();
