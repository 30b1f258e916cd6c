// Pixels in memory only: the windows' kept surfaces are what is "shown".
#pragma once

#include <map>
#include <memory>

#include "platform/display/display.h"

namespace display {

class HeadlessDisplay : public Display {
 public:
  HeadlessDisplay(int screen_w, int screen_h) : width_(screen_w), height_(screen_h) {}
  int ScreenWidth() const override { return width_; }
  int ScreenHeight() const override { return height_; }
  bool HasInputOfItsOwn() const override { return false; }

  // It shows each window where and as the window system last said.
  void WindowCreated(HWND hwnd) override;
  void WindowDestroyed(HWND hwnd) override { shown_.erase(hwnd); }
  void WindowShown(HWND hwnd, bool visible) override;
  void WindowMoved(HWND hwnd, const RECT& screen_rect) override;
  void WindowStateChanged(HWND hwnd, ShowState state) override;
  bool ShownWindow(HWND hwnd, RECT* screen_rect, bool* visible) const override;

 private:
  struct Shown {
    RECT rect{};
    bool visible = false;
    bool minimized = false;  // a minimized window is not shown, as on a real screen
  };
  int width_;
  int height_;
  std::map<HWND, Shown> shown_;
};

// Installs a display of the layer's own making (the SDL display uses it).
void ReplaceDisplay(std::unique_ptr<Display> display);

}  // namespace display
