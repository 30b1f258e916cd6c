// Pixels in memory only: the windows' kept surfaces are what is "shown".
#pragma once

#include <memory>

#include "platform/display/display.h"

namespace display {

class HeadlessDisplay : public Display {
 public:
  HeadlessDisplay(int screen_w, int screen_h) : width_(screen_w), height_(screen_h) {}
  int ScreenWidth() const override { return width_; }
  int ScreenHeight() const override { return height_; }

 private:
  int width_;
  int height_;
};

// Installs a display of the layer's own making (the SDL display uses it).
void ReplaceDisplay(std::unique_ptr<Display> display);

}  // namespace display
