// What the SDL display needs of X that SDL does not say or ask itself: the hints that make a
// window manager keep a window where and as large as the program puts it, whether a window
// manager runs at all, and pointer input in screen coordinates. Outside X each is a no-op.
#pragma once

#include <SDL.h>

namespace display::x11 {

// The window manager places the client area itself at the requested position (not its
// frame), and keeps a fixed size when `fixed_size`.
void HoldPlaceAndSize(SDL_Window* window, bool fixed_size, int width, int height);

// Asks X itself to put the client area at (x, y). SDL skips a move to where it believes the
// window already is, and a late notice of an earlier move makes it believe wrongly.
void MoveWindow(SDL_Window* window, int x, int y);

// The file descriptor of the X connection the window's events come from, so that a sleeping
// program can wait on it; -1 off X.
int ConnectionFd(SDL_Window* window);

// Someone has taken the window-manager role on the window's screen.
bool WindowManagerRuns(SDL_Window* window);

// X reports the restacking of top-level windows too (asked again each time: SDL may select
// other events on the root window over it).
void WatchStacking(SDL_Window* window);

// The event tells that the window manager's frame of `owner` (or `owner` itself, where there
// is no manager) changed its place in the stacking order.
bool RestacksWindow(const SDL_Event& event, SDL_Window* owner);

// Raises the window to the top without activating it (SDL's raise hands it the keyboard too).
void Raise(SDL_Window* window);

struct PointerEvent {
  enum class Kind { none, motion, press, release } kind = Kind::none;
  unsigned button = 0;  // X's numbering: 1 left, 2 middle, 3 right, 4 and 5 the wheel
  int screen_x = 0;
  int screen_y = 0;
};

// Raw X events arrive as SDL system events (once enabled); a button's or a held drag's screen
// position is the one the server gave it, whatever the window's place was while the event
// waited. SDL's own motion events will not do on X: SDL drops a motion that leaves the pointer
// where it was in the window, which is every step of a drag the window keeps up with.
void ReceiveRawEvents();
PointerEvent ReadPointer(const SDL_Event& event);

}  // namespace display::x11
