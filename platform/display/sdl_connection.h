// The file descriptor of the connection an SDL window's video driver reads its events from,
// so that a sleeping program can wait on it; -1 where the driver has none we know of.
#pragma once

struct SDL_Window;

namespace display {

int SdlConnectionFd(SDL_Window* window);

}  // namespace display
