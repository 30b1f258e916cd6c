// One item of the frame or the skin chooser redrawn on its own, from the kept picture of
// the last full paint, so that hover and press changes never repaint the whole window.
#pragma once

#include "gdiplus/graphics.h"
#include "platform/win32/win32.h"

constexpr std::int32_t kSmoothingHighQuality = 2;

// A small buffer on the window's DC takes its background from `kept` at the source point;
// `draw` paints the item into it and `put` puts it on the window.
template <class Draw, class Put>
void RedrawItem(HWND window, HDC kept, int source_x, int source_y, int width, int height, bool smooth, Draw draw,
                Put put) {
  HDC dc = GetDC(window);
  Graphics item;
  item.CreateBuffered(dc, width, height);
  if (smooth) item.SetSmoothingMode(kSmoothingHighQuality);
  StretchBlt(item.GetMemoryDC(), 0, 0, width, height, kept, source_x, source_y, width, height, SRCCOPY);
  draw(item);
  put(item);
  item.Delete();
  ReleaseDC(window, dc);
}
