// "TavrelPicture": a picture box showing an image unscaled at its top-left, no border.
#include "platform/controls/control_common.h"
#include "platform/controls/control_procs.h"
#include "platform/controls/shown_picture.h"

namespace controls {

namespace {

// Keeps one picture per window, in a map keyed by the window handle, and paints it over the
// parent's background colour. PictureSetImage sends the encoded bytes as a message, the handler
// loads them and invalidates the window, and the next paint draws the result. The entry lasts
// until the window is destroyed.
struct PictureState {
  ShownPicture picture;
};

StateMap<PictureState>& Pictures() {
  static StateMap<PictureState> pictures;
  return pictures;
}

void PaintPicture(HWND window, const PictureState& state) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, ParentColours(window, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
  state.picture.Draw(dc, 0, 0);
  EndPaint(window, &paint);
}

LRESULT HandlePicture(HWND window, PictureState& state, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case PBM_SETIMAGEBYTES: {
      const bool loaded = state.picture.Load(reinterpret_cast<const std::uint8_t*>(lparam), wparam);
      // Repaints even when loading failed, so the window reflects whatever the picture now holds.
      InvalidateRect(window, nullptr, TRUE);
      return loaded;
    }
    case WM_ERASEBKGND:
      // Claims the erase as done, because painting fills the whole client area and a separate
      // erase would only flicker.
      return 1;
    case WM_PAINT:
      PaintPicture(window, state);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

bool PictureSetImage(HWND picture, const std::uint8_t* data, std::size_t size) {
  return SendMessageA(picture, PBM_SETIMAGEBYTES, size, reinterpret_cast<LPARAM>(data)) != 0;
}

LRESULT CALLBACK PictureWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // This is the last message a window receives, and its handle may be reused later, so the entry
  // must go now.
  if (message == WM_NCDESTROY) {
    Pictures().Erase(window);
    return DefWindowProcA(window, message, wparam, lparam);
  }
  return Pictures().With(window, [&](PictureState& state) { return HandlePicture(window, state, message, wparam, lparam); });
}

}  // namespace controls
