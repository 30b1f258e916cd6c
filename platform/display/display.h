// Where top-level windows are shown. The window system tells the current display about
// top-level windows; the display feeds the user's input back through win32/input.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/input.h"
#include "platform/win32/win32.h"

namespace display {

enum class ShowState { normal, minimized, maximized };

class Display {
 public:
  virtual ~Display() = default;

  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;

  // Top-level windows only; rectangles are in screen pixels.
  virtual void WindowCreated(HWND) {}
  virtual void WindowDestroyed(HWND) {}
  virtual void WindowShown(HWND, bool /*visible*/) {}
  virtual void WindowMoved(HWND, const RECT& /*screen_rect*/) {}
  virtual void WindowRegionChanged(HWND) {}
  virtual void WindowStateChanged(HWND, ShowState) {}
  virtual void WindowActivated(HWND) {}
  // The window's text (GBK), which a real display shows as its title.
  virtual void WindowTextChanged(HWND, const std::string& /*gbk*/) {}
  // Pixels of the window's kept surface changed (window coordinates).
  virtual void PixelsChanged(HWND, const RECT& /*window_rect*/) {}
  // The end of a pump pass: show what changed.
  virtual void Present() {}
  // Reads pending user input into the message system; waits at most `timeout_ms` for some.
  virtual void PollInput(int /*timeout_ms*/) {}
  // Sleeps until `wake_fd` is readable, the display may have input (read in before returning)
  // or `timeout_ms` has passed (-1: no limit). Without a connection of its own a display
  // waits on `wake_fd` alone.
  virtual void WaitForInput(int timeout_ms, int wake_fd);
  virtual void SetCursorShape(LPCSTR /*idc*/) {}
  // The desktop's clipboard, where the display has one; its text is UTF-8. Without one the
  // controls keep a clipboard of the process's own.
  virtual bool HasDesktopClipboard() const { return false; }
  virtual void SetClipboardText(const std::string& /*utf8*/) {}
  // False when the desktop clipboard holds no text.
  virtual bool ClipboardText(std::string* /*utf8*/) { return false; }
  // Where the display shows a top-level window (screen pixels) and whether it is shown;
  // false for a window it knows nothing of.
  virtual bool ShownWindow(HWND, RECT* /*screen_rect*/, bool* /*visible*/) const { return false; }
};

Display& CurrentDisplay();
// Pixels in memory only. Replaces the current display (windows already shown stay shown).
void UseHeadlessDisplay(int screen_w, int screen_h);
// A real window per visible top-level window; false with the reason when no display can be opened.
bool UseSdlDisplay(std::string* why_not);

// The top-level window's pixels as they are shown (opaque, 0xAARRGGBB, rows top-down).
bool CaptureWindowPixels(HWND top, std::vector<uint32_t>* pixels, int* width, int* height);
bool CaptureWindowPng(HWND top, const std::string& path);
// One pixel of a top-level window's surface as COLORREF; CLR_INVALID outside it.
COLORREF CaptureWindowPixel(HWND top, int x, int y);

}  // namespace display
