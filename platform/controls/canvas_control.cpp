// "TavrelCanvas": a background picture and texts written on it at given points.
#include <string>
#include <vector>

#include "platform/controls/control_common.h"
#include "platform/controls/control_procs.h"
#include "platform/controls/shown_picture.h"

namespace controls {

namespace {

struct TextRun {
  int x = 0;
  int y = 0;
  std::string text;
};

struct CanvasState {
  ShownPicture picture;
  std::vector<TextRun> texts;
  HFONT font = nullptr;
};

StateMap<CanvasState>& Canvases() {
  static StateMap<CanvasState> canvases;
  return canvases;
}

void PaintCanvas(HWND window, const CanvasState& state) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, ParentColours(window, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
  state.picture.Draw(dc, 0, 0);
  FontSelection selected(dc, ControlFont(state.font));
  SetBkMode(dc, TRANSPARENT);
  for (const TextRun& run : state.texts) DrawTextRun(dc, run.x, run.y, run.text);
  EndPaint(window, &paint);
}

LRESULT HandleCanvas(HWND window, CanvasState& state, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETFONT:
      state.font = reinterpret_cast<HFONT>(wparam);
      if (LOWORD(lparam)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state.font);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintCanvas(window, state);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

LRESULT CALLBACK CanvasWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCDESTROY) {
    Canvases().Erase(window);
    return DefWindowProcA(window, message, wparam, lparam);
  }
  return Canvases().With(window, [&](CanvasState& state) { return HandleCanvas(window, state, message, wparam, lparam); });
}

}  // namespace controls

bool CanvasSetPicture(HWND canvas, const std::uint8_t* data, std::size_t size) {
  controls::CanvasState* state = controls::Canvases().Find(canvas);
  if (!state) return false;
  state->texts.clear();
  const bool loaded = state->picture.Load(data, size);
  InvalidateRect(canvas, nullptr, TRUE);
  return loaded;
}

void CanvasWriteText(HWND canvas, int x, int y, const std::string& gbk) {
  controls::CanvasState* state = controls::Canvases().Find(canvas);
  if (!state) return;
  state->texts.push_back({x, y, gbk});
  InvalidateRect(canvas, nullptr, TRUE);
}

void CanvasClear(HWND canvas) {
  controls::CanvasState* state = controls::Canvases().Find(canvas);
  if (!state) return;
  state->texts.clear();
  state->picture.Clear();
  InvalidateRect(canvas, nullptr, TRUE);
}

void CanvasClearText(HWND canvas) {
  controls::CanvasState* state = controls::Canvases().Find(canvas);
  if (!state) return;
  state->texts.clear();
  InvalidateRect(canvas, nullptr, TRUE);
}
