// "TavrelCanvas": a background picture and texts written on it at given points, and
// "TavrelPicture", the picture box: the same window without texts.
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

// What a repaint needs: nothing drawn is kept as pixels of the window, so the picture and the
// texts are drawn again, in the order written, at each WM_PAINT.
struct CanvasState {
  ShownPicture picture;
  std::vector<TextRun> texts;
  HFONT font = nullptr;
};

StateMap<CanvasState>& Canvases() {
  // never destroyed: releases at exit (a library's exit(), static destructors) still find it
  static auto* canvases = new StateMap<CanvasState>;
  return *canvases;
}

void PaintCanvas(HWND window, const CanvasState& state) {
  PaintScope paint(window);
  HDC dc = paint.dc();
  if (!dc) return;
  const RECT& client = paint.client();
  // ParentColours also sets the text colour on dc, which the texts below are drawn with.
  FillRect(dc, &client, ParentColours(window, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
  // The picture goes down before the texts, which would otherwise be hidden under it.
  state.picture.Draw(dc, 0, 0);
  FontSelection selected(dc, ControlFont(state.font));
  SetBkMode(dc, TRANSPARENT);
  for (const TextRun& run : state.texts) DrawTextRun(dc, run.x, run.y, run.text);
}

LRESULT HandleCanvas(HWND window, CanvasState& state, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT common_result = 0;
  if (HandleCommonMessage(window, message, wparam, lparam, state.font, common_result)) return common_result;
  switch (message) {
    case WM_PAINT:
      PaintCanvas(window, state);
      return 0;
    case PBM_SETIMAGEBYTES: {
      // The old texts go even when Load then fails; text for a new picture must be written after
      // this message.
      state.texts.clear();
      const bool loaded = state.picture.Load(reinterpret_cast<const std::uint8_t*>(lparam), wparam);
      InvalidateRect(window, nullptr, TRUE);
      return loaded;
    }
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

// wparam carries the size and lparam the bytes; the answer is Load's result. It works on canvases
// and picture boxes alike, as both run the same handler.
bool PictureSetImage(HWND picture, const std::uint8_t* data, std::size_t size) {
  return SendMessageA(picture, PBM_SETIMAGEBYTES, size, reinterpret_cast<LPARAM>(data)) != 0;
}

// Sharing the procedure also shares the Canvases() map, so the Canvas functions below find picture
// boxes too.
LRESULT CALLBACK PictureWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return CanvasWindowProc(window, message, wparam, lparam);
}

LRESULT CALLBACK CanvasWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return Canvases().Dispatch(window, message, wparam, lparam, [&](CanvasState& state) { return HandleCanvas(window, state, message, wparam, lparam); });
}

}  // namespace controls

bool CanvasSetPicture(HWND canvas, const std::uint8_t* data, std::size_t size) {
  return controls::PictureSetImage(canvas, data, size);
}

// Find does not create state, so a window that has none yet, or is being destroyed, is ignored.
// Writing twice at one point adds a second text over the first instead of replacing it.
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

// Unlike CanvasClear, this keeps the picture.
void CanvasClearText(HWND canvas) {
  controls::CanvasState* state = controls::Canvases().Find(canvas);
  if (!state) return;
  state->texts.clear();
  InvalidateRect(canvas, nullptr, TRUE);
}
