// Xlib calls on SDL's own connection; kept apart so that X's names meet no window-system header.
#include "platform/display/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XI2.h>

namespace display::x11 {
namespace {

bool OnX(SDL_Window* window, ::Display** display, ::Window* xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return true;
}

// The X event an SDL system event carries; null for any other event.
const XEvent* RawEvent(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return nullptr;
  return &event.syswm.msg->msg.x11.event;
}

// XInput's events come as generic events of its extension; their details are gone by the time
// the program reads them, so for a motion the pointer's place is asked instead.
bool IsInputMotion(const XGenericEvent& event) {
  static int input_extension = -1;
  if (input_extension < 0) {
    int first_event = 0, first_error = 0;
    if (!XQueryExtension(event.display, "XInputExtension", &input_extension, &first_event, &first_error))
      input_extension = 0;
  }
  return input_extension > 0 && event.extension == input_extension && event.evtype == XI_Motion;
}

}  // namespace

void HoldPlaceAndSize(SDL_Window* window, bool fixed_size, int width, int height) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!OnX(window, &display, &xwindow)) return;
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  long supplied = 0;
  if (!XGetWMNormalHints(display, xwindow, hints, &supplied)) hints->flags = 0;
  // Static gravity: a requested position is the client area's, so a decorating manager puts
  // its frame around the window instead of moving the window down by its title bar.
  hints->win_gravity = StaticGravity;
  hints->flags |= PWinGravity | USPosition;
  if (fixed_size) {
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    hints->flags |= PMinSize | PMaxSize;
  } else {
    hints->flags &= ~(PMinSize | PMaxSize);
  }
  XSetWMNormalHints(display, xwindow, hints);
  XFree(hints);
  XFlush(display);
}

void MoveWindow(SDL_Window* window, int x, int y) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!OnX(window, &display, &xwindow)) return;
  XMoveWindow(display, xwindow, x, y);
  XFlush(display);
}

int ConnectionFd(SDL_Window* window) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  return OnX(window, &display, &xwindow) ? ConnectionNumber(display) : -1;
}

bool WindowManagerRuns(SDL_Window* window) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!OnX(window, &display, &xwindow)) return true;  // elsewhere the system always manages windows
  XWindowAttributes root;
  if (!XGetWindowAttributes(display, DefaultRootWindow(display), &root)) return false;
  return (root.all_event_masks & SubstructureRedirectMask) != 0;
}

void WatchStacking(SDL_Window* window) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!OnX(window, &display, &xwindow)) return;
  const ::Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, root, &attributes)) return;
  XSelectInput(display, root, attributes.your_event_mask | SubstructureNotifyMask);
  XFlush(display);
}

bool RestacksWindow(const SDL_Event& event, SDL_Window* owner) {
  const XEvent* x_event = RawEvent(event);
  if (x_event == nullptr) return false;
  const XEvent& raw = *x_event;
  if (raw.type != ConfigureNotify || raw.xconfigure.event == raw.xconfigure.window) return false;
  ::Display* display = nullptr;
  ::Window top = 0;
  if (!OnX(owner, &display, &top) || display != raw.xconfigure.display) return false;
  // The owner's window on the root: the manager's frame around it, or the window itself.
  for (;;) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, top, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    top = parent;
  }
  return raw.xconfigure.window == top;
}

void Raise(SDL_Window* window) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!OnX(window, &display, &xwindow)) return;
  XRaiseWindow(display, xwindow);
  XFlush(display);
}

void ReceiveRawEvents() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

PointerEvent ReadPointer(const SDL_Event& event) {
  PointerEvent pointer;
  const XEvent* x_event = RawEvent(event);
  if (x_event == nullptr) return pointer;
  const XEvent& raw = *x_event;
  switch (raw.type) {
    case ButtonPress:
    case ButtonRelease:
      pointer.kind = raw.type == ButtonPress ? PointerEvent::Kind::press : PointerEvent::Kind::release;
      pointer.button = raw.xbutton.button;
      pointer.screen_x = raw.xbutton.x_root;
      pointer.screen_y = raw.xbutton.y_root;
      break;
    case MotionNotify:  // while a button is held
      pointer.kind = PointerEvent::Kind::motion;
      pointer.screen_x = raw.xmotion.x_root;
      pointer.screen_y = raw.xmotion.y_root;
      break;
    case EnterNotify:  // the pointer came (or went) where it is without a motion of its own
    case LeaveNotify:
      pointer.kind = PointerEvent::Kind::motion;
      pointer.screen_x = raw.xcrossing.x_root;
      pointer.screen_y = raw.xcrossing.y_root;
      break;
    case GenericEvent: {  // a motion with no button held
      if (!IsInputMotion(raw.xgeneric)) break;
      ::Window root = 0, child = 0;
      int window_x = 0, window_y = 0;
      unsigned buttons = 0;
      if (XQueryPointer(raw.xgeneric.display, DefaultRootWindow(raw.xgeneric.display), &root, &child,
                        &pointer.screen_x, &pointer.screen_y, &window_x, &window_y, &buttons))
        pointer.kind = PointerEvent::Kind::motion;
      break;
    }
    default:
      break;
  }
  return pointer;
}

}  // namespace display::x11
