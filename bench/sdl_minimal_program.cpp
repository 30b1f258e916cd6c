// The floor for a first paint on X: what any SDL2 and cairo program must do to show a picture
// (start SDL's video, open a borderless window of the main window's size, decode a PNG with
// cairo and paint it in), then it waits for input until it is told to end, repainting on exposure.
#include <SDL.h>
#include <cairo.h>

namespace {

constexpr int kWidth = 633;
constexpr int kHeight = 442;

void Paint(SDL_Window* window, cairo_surface_t* picture) {
  SDL_Surface* screen = SDL_GetWindowSurface(window);
  if (screen == nullptr) return;
  cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(frame);
  cairo_set_source_rgb(cr, 0.83, 0.82, 0.78);
  cairo_paint(cr);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(frame);
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(frame), kWidth, kHeight, 32,
                                                           cairo_image_surface_get_stride(frame),
                                                           SDL_PIXELFORMAT_RGB888);
  SDL_BlitSurface(source, nullptr, screen, nullptr);
  SDL_FreeSurface(source);
  cairo_surface_destroy(frame);
  SDL_UpdateWindowSurface(window);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  // The window surface goes straight to the X server, as the program's does; the default
  // would start an OpenGL renderer first.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  cairo_surface_t* picture = cairo_image_surface_create_from_png(argv[1]);
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) return 1;
  SDL_Window* window = SDL_CreateWindow("minimal", 50, 50, kWidth, kHeight, SDL_WINDOW_BORDERLESS);
  if (window == nullptr) return 1;
  Paint(window, picture);
  SDL_Event event;
  while (SDL_WaitEvent(&event) && event.type != SDL_QUIT)
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) Paint(window, picture);
  SDL_DestroyWindow(window);
  cairo_surface_destroy(picture);
  SDL_Quit();
  return 0;
}
