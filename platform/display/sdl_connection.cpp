// Kept apart from the SDL display: the X headers' macros (None, Bool, Status) would clash
// with the window system's names.
#include "platform/display/sdl_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace display {

int SdlConnectionFd(SDL_Window* window) {
  if (window == nullptr) return -1;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
  return -1;
}

}  // namespace display
