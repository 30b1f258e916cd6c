#include "frame/skin_frame.h"

#include <memory>
#include <vector>

#include "gdiplus/graphics.h"
#include "gdiplus/image.h"
#include "platform/controls/controls.h"
#include "platform/runtime/runtime.h"
#include "platform/win32/win32.h"

namespace {

const int kTabLeft = 9;
const int kTabTop = 31;
const int kTabStep = 76;
const int kTabWidth = 76;
const int kTabHeight = 71;
const int kHeaderBottom = 103;
const COLORREF kHeaderColour = RGB(38, 110, 190);
const COLORREF kSelectedTabColour = RGB(88, 150, 220);
const COLORREF kCaptionColour = RGB(255, 255, 255);

struct PageTab {
  RECT rect;
  Text caption;
  HWND page = nullptr;
  TabHandler handler = nullptr;
  int state = 0;  // 2 when selected
  std::shared_ptr<Image> icon;
};

struct FrameRecord {
  HWND window = nullptr;
  WNDPROC original_proc = nullptr;
  HWND container = nullptr;
  HWND shown_page = nullptr;
  Text title;
  Image title_icon;
  Text status_text;
  COLORREF status_colour = 0;
  int width = 0;
  int height = 0;
  std::vector<PageTab> tabs;
};

std::unique_ptr<FrameRecord> FrameState;

RECT CloseButtonRect() { return {FrameState->width - 45, 0, FrameState->width - 6, 19}; }
RECT StatusRect() { return {4, FrameState->height - 27, FrameState->width - 1, FrameState->height - 2}; }

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void FillColour(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void DrawLabel(HDC dc, const Text& text, RECT rect, COLORREF colour, UINT format) {
  SetTextColor(dc, colour);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_NOPREFIX);
}

void ShowSelectedPage() {
  HWND selected = nullptr;
  for (const PageTab& tab : FrameState->tabs) {
    if (tab.state == 2) {
      selected = tab.page;
      break;
    }
  }
  if (selected == nullptr) return;
  if (FrameState->shown_page != nullptr && FrameState->shown_page != selected && IsWindow(FrameState->shown_page))
    ShowWindow(FrameState->shown_page, SW_HIDE);
  RECT container;
  GetClientRect(FrameState->container, &container);
  MoveWindow(selected, 0, 0, container.right, container.bottom, TRUE);
  ShowWindow(selected, SW_SHOW);
  FrameState->shown_page = selected;
}

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  const int w = FrameState->width;
  const int h = FrameState->height;
  FillColour(dc, {0, 0, w, kHeaderBottom}, kHeaderColour);
  FillColour(dc, {0, kHeaderBottom, 4, h}, kHeaderColour);
  FillColour(dc, {w - 4, kHeaderBottom, w, h}, kHeaderColour);
  FillColour(dc, {0, h - 27, w, h}, kHeaderColour);
  Graphics pictures;
  if (pictures.CreateFromHDC(dc)) {
    pictures.DrawImage(FrameState->title_icon, 10, 7, 16, 16);
    for (const PageTab& tab : FrameState->tabs) {
      if (tab.state == 2) FillColour(dc, tab.rect, kSelectedTabColour);
      if (tab.icon) pictures.DrawImage(*tab.icon, static_cast<float>(tab.rect.left), kTabTop, 76, 51);
    }
    pictures.Delete();
  }
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  DrawLabel(dc, FrameState->title, {30, 4, w - 60, 24}, kCaptionColour, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  DrawLabel(dc, "X", CloseButtonRect(), kCaptionColour, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  for (const PageTab& tab : FrameState->tabs) {
    RECT caption = {tab.rect.left, tab.rect.bottom - 22, tab.rect.right, tab.rect.bottom - 4};
    DrawLabel(dc, tab.caption, caption, kCaptionColour, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  RECT status = StatusRect();
  status.left += 6;
  DrawLabel(dc, FrameState->status_text, status, FrameState->status_colour, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old_font);
  EndPaint(window, &paint);
  ShowSelectedPage();
}

void Repaint() {
  if (FrameState->window != nullptr)
    RedrawWindow(FrameState->window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void SelectTab(std::size_t index) {
  for (std::size_t i = 0; i < FrameState->tabs.size(); ++i) FrameState->tabs[i].state = i == index ? 2 : 0;
  Repaint();
  if (FrameState->tabs[index].handler != nullptr) FrameState->tabs[index].handler(static_cast<int>(index) + 1);
}

LRESULT CALLBACK FrameWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (FrameState == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  WNDPROC original = FrameState->original_proc;
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN: {
      int x = GET_X_LPARAM(lparam);
      int y = GET_Y_LPARAM(lparam);
      if (Inside(CloseButtonRect(), x, y)) {
        EndProgram(0);
        return 0;
      }
      for (std::size_t i = 0; i < FrameState->tabs.size(); ++i) {
        if (Inside(FrameState->tabs[i].rect, x, y)) {
          if (FrameState->tabs[i].state != 2) SelectTab(i);
          return 0;
        }
      }
      if (y < kHeaderBottom) {
        ReleaseCapture();
        SendMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, lparam);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return CallWindowProcA(original, window, message, wparam, lparam);
}

}  // namespace

void InitSkinFrameGlobals() { FrameState = std::make_unique<FrameRecord>(); }
void FreeSkinFrameGlobals() { FrameState.reset(); }

Text CurrentStatusText() { return FrameState == nullptr ? Text() : FrameState->status_text; }

POINT CloseButtonCentre() {
  if (FrameState == nullptr) return {0, 0};
  RECT close = CloseButtonRect();
  return {(close.left + close.right) / 2, (close.top + close.bottom) / 2};
}

void SkinFrame::Attach(HWND window, const Text& icon_path, int /*min_width*/, int /*min_height*/,
                       bool /*has_maximize*/, bool /*has_minimize*/, bool /*has_help*/, bool /*has_menu*/,
                       bool /*resizable*/, OptionalArg<int> /*skin*/, OptionalArg<COLORREF> /*back_colour*/) {
  if (FrameState == nullptr || !IsWindow(window)) return;
  FrameState->window = window;
  FrameState->title_icon.LoadFromBytes(ReadWholeFile(icon_path));
  RECT rect;
  GetWindowRect(window, &rect);
  FrameState->width = rect.right - rect.left;
  FrameState->height = rect.bottom - rect.top;
  char title[255] = {};
  GetWindowTextA(window, title, sizeof title);
  for (const char* c = title; *c != '\0'; ++c)
    if (*c != ' ') FrameState->title += *c;
  FrameState->original_proc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FrameWindowProc)));
  FrameState->container = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | SS_NOTIFY, 4,
                                          kHeaderBottom, FrameState->width - 8, FrameState->height - 130, window,
                                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(1)), GetModuleHandleA(nullptr),
                                          nullptr);
  Repaint();
}

void SkinFrame::AddPage(const Text& caption, const ByteSet& picture, OptionalArg<HWND> page,
                        OptionalArg<TabHandler> handler) {
  if (FrameState == nullptr) return;
  PageTab tab;
  int n = static_cast<int>(FrameState->tabs.size());
  int left = kTabLeft + kTabStep * n;
  tab.rect = {left, kTabTop, left + kTabWidth, kTabTop + kTabHeight};
  tab.caption = caption;
  tab.page = page.given ? page.value : nullptr;
  tab.handler = handler.given ? handler.value : nullptr;
  if (tab.page != nullptr) {
    ShowWindow(tab.page, SW_HIDE);
    SetWindowPos(tab.page, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowLongPtrA(tab.page, GWL_STYLE, 0x54010080);
    SetWindowLongPtrA(tab.page, GWL_EXSTYLE, 0);
    SetParent(tab.page, FrameState->container);
    MoveWindow(tab.page, 0, 0, 0, 0, TRUE);
  }
  tab.icon = std::make_shared<Image>();
  tab.icon->LoadFromBytes(picture);
  FrameState->tabs.push_back(tab);
  Repaint();
}

void SkinFrame::SelectPage(const Text& caption) {
  if (FrameState == nullptr) return;
  Text key;
  for (char c : caption)
    if (c != ' ') key += c;
  for (PageTab& tab : FrameState->tabs) tab.state = tab.caption == key ? 2 : 0;
  Repaint();
}

void SkinFrame::SetStatusText(const Text& text, OptionalArg<COLORREF> colour) {
  if (FrameState == nullptr) return;
  FrameState->status_text = text;
  FrameState->status_colour = colour.given ? colour.value : 0;
  if (FrameState->window == nullptr) return;
  RECT status = StatusRect();
  RedrawWindow(FrameState->window, &status, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}
