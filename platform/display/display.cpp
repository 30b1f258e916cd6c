// The current display and window captures.
#include "platform/display/display.h"

#include <cairo.h>
#include <poll.h>

#include <cstdlib>
#include <memory>

#include "platform/display/headless_display.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/surface.h"
#include "platform/win32/window_tree.h"

namespace display {
namespace {

// The holder is allocated once and never freed, so the display still installed at process exit is
// not destroyed.
std::unique_ptr<Display>& current() {
  static auto* instance = new std::unique_ptr<Display>();
  return *instance;
}

}  // namespace

// Timeout, readiness and an interrupted poll all look the same to the caller. Nothing is read from
// wake_fd, so it stays readable afterwards.
void Display::WaitForInput(int timeout_ms, int wake_fd) {
  pollfd wake{wake_fd, POLLIN, 0};
  poll(&wake, 1, timeout_ms);
}

// The reference lasts only until the display is replaced, so fetch it anew rather than keep it. An
// empty holder is filled with a 1024 by 768 headless display.
Display& CurrentDisplay() {
  std::unique_ptr<Display>& display = current();
  if (!display) display = std::make_unique<HeadlessDisplay>(1024, 768);
  return *display;
}

void UseHeadlessDisplay(int screen_w, int screen_h) {
  // Each dimension falls back on its own: 0 by 600 gives 1024 by 600.
  current() = std::make_unique<HeadlessDisplay>(screen_w > 0 ? screen_w : 1024, screen_h > 0 ? screen_h : 768);
  win32::WakePump();
}

void ReplaceDisplay(std::unique_ptr<Display> display) {
  // The assignment destroys the previous display before the pump is woken. Passing null leaves the
  // holder empty until CurrentDisplay fills it.
  current() = std::move(display);
  win32::WakePump();
}

void HeadlessDisplay::WindowCreated(HWND hwnd) {
  win32::Window* window = win32::FindWindowRecord(hwnd);
  // A window starts out hidden, and a repeated notice for the same handle resets its entry.
  shown_[hwnd] = Shown{window ? window->rect : RECT{}, false};
}

void HeadlessDisplay::WindowShown(HWND hwnd, bool visible) {
  // Looking up with find keeps a notice about an unknown handle from adding an entry.
  auto it = shown_.find(hwnd);
  if (it != shown_.end()) it->second.visible = visible;
}

void HeadlessDisplay::WindowMoved(HWND hwnd, const RECT& screen_rect) {
  auto it = shown_.find(hwnd);
  if (it != shown_.end()) it->second.rect = screen_rect;
}

void HeadlessDisplay::WindowStateChanged(HWND hwnd, ShowState state) {
  auto it = shown_.find(hwnd);
  // Visibility is left alone, so a restored window is shown again if it was visible before. Normal
  // and maximized count the same here.
  if (it != shown_.end()) it->second.minimized = state == ShowState::minimized;
}

bool HeadlessDisplay::ShownWindow(HWND hwnd, RECT* screen_rect, bool* visible) const {
  auto it = shown_.find(hwnd);
  if (it == shown_.end()) return false;
  if (screen_rect) *screen_rect = it->second.rect;
  if (visible) *visible = it->second.visible && !it->second.minimized;
  return true;
}

bool CaptureWindowPixels(HWND top, std::vector<uint32_t>* pixels, int* width, int* height) {
  cairo_surface_t* surface = win32::GetWindowSurface(top);
  win32::Window* window = win32::FindWindowRecord(top);
  // The outputs stay untouched on failure; width and height may be null, pixels may not.
  if (!surface || !window || !pixels) return false;
  cairo_surface_flush(surface);
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  pixels->assign(static_cast<std::size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    // The stride counts bytes and can exceed four times the width, so rows are found by byte
    // offset.
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      // Outside the window's shape nothing is shown.
      if (window->window_region && !window->window_region->Contains(x, y)) continue;
      (*pixels)[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | (row[x] & 0xFFFFFF);
    }
  }
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

COLORREF CaptureWindowPixel(HWND top, int x, int y) {
  cairo_surface_t* surface = win32::GetWindowSurface(top);
  if (!surface) return CLR_INVALID;
  cairo_surface_flush(surface);
  // Only the surface bounds are checked; unlike CaptureWindowPixels, this also returns colours
  // outside the window's region.
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) || y >= cairo_image_surface_get_height(surface))
    return CLR_INVALID;
  const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                      y * cairo_image_surface_get_stride(surface));
  uint32_t pixel = row[x];
  // COLORREF keeps red in the low byte, so a pixel of 0x112233 is returned as 0x332211.
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

bool CaptureWindowPng(HWND top, const std::string& path) {
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (!CaptureWindowPixels(top, &pixels, &w, &h)) return false;
  // This format expects premultiplied alpha; the captured pixels are either opaque or entirely
  // zero, so they can be copied unchanged.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < h; ++y)
    std::copy(pixels.begin() + static_cast<long>(y) * w, pixels.begin() + static_cast<long>(y + 1) * w,
              reinterpret_cast<uint32_t*>(data + y * stride));
  // Cairo must be told that its memory was written directly before it uses the surface again.
  cairo_surface_mark_dirty(image);
  bool ok = cairo_surface_write_to_png(image, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(image);
  return ok;
}

}  // namespace display
