// An X server of the test's own (Xvfb on a display number it picks itself) and what a test
// needs of it: top-level windows and their places, pixels of the screen, input through the
// XTEST extension and the text on the clipboard.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace x_test {

struct XWindow {
  Window id = 0;
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;  // the window's area in root coordinates
  bool viewable = false;
};

// Runs `done` until it holds or `limit_ms` have passed; generous limits, never a measure.
inline bool WaitUntil(const std::function<bool()>& done, int limit_ms = 15000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class XServer {
 public:
  XServer() = default;
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  ~XServer() { Stop(); }

  // Ends the server at once, as a crashed or killed server ends: every client loses it.
  void Stop() {
    if (display_ != nullptr) XCloseDisplay(display_), display_ = nullptr;
    for (pid_t* child : {&manager_pid_, &pid_}) {
      if (*child <= 0) continue;
      kill(*child, SIGKILL);
      waitpid(*child, nullptr, 0);
      *child = -1;
    }
  }

  // A window manager from /usr/bin (openbox, twm) on this server, ready once it has taken the
  // manager's role (it redirects the root window's map and configure requests).
  bool StartWindowManager(const std::string& name) {
    const std::string path = "/usr/bin/" + name;
    if (display_ == nullptr || access(path.c_str(), X_OK) != 0) return false;
    manager_pid_ = fork();
    if (manager_pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      setenv("DISPLAY", name_.c_str(), 1);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      if (name == "openbox") execl(path.c_str(), name.c_str(), "--sm-disable", static_cast<char*>(nullptr));
      else execl(path.c_str(), name.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return manager_pid_ > 0 && WaitUntil([&] {
      XWindowAttributes attributes;
      return XGetWindowAttributes(display_, root(), &attributes) &&
             (attributes.all_event_masks & SubstructureRedirectMask) != 0;
    });
  }

  // Xvfb chooses a free display number and writes it to a pipe once it accepts clients.
  bool Start(int width = 1280, int height = 800) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return false;
    int ready[2];
    if (pipe(ready) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server goes with the test, however the test ends
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) return false;
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr) return false;
    // Windows come and go while they are looked at; a vanished one is simply not found.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    int event_base, error_base, major, minor;
    return XTestQueryExtension(display_, &event_base, &error_base, &major, &minor);
  }

  const std::string& name() const { return name_; }
  ::Display* display() const { return display_; }
  Window root() const { return DefaultRootWindow(display_); }

  std::vector<XWindow> TopWindows() {
    std::vector<XWindow> found;
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    XSync(display_, False);
    if (!XQueryTree(display_, root(), &root_return, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) found.push_back(Describe(children[i]));
    if (children != nullptr) XFree(children);
    return found;
  }

  XWindow Describe(Window id) {
    XWindow w;
    w.id = id;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, id, &attributes)) return w;
    Window child;
    if (!XTranslateCoordinates(display_, id, root(), 0, 0, &w.x, &w.y, &child)) return XWindow{};
    w.width = attributes.width;
    w.height = attributes.height;
    w.viewable = attributes.map_state == IsViewable;
    char* name = nullptr;
    if (XFetchName(display_, id, &name) && name != nullptr) {
      w.name = name;
      XFree(name);
    }
    return w;
  }

  // The viewable top-level window of that size (the first one found), or an empty record.
  XWindow ViewableOfSize(int width, int height) {
    for (const XWindow& w : TopWindows())
      if (w.viewable && w.width == width && w.height == height) return w;
    return XWindow{};
  }

  // The window of that name anywhere in the tree: a managed window sits inside its manager's frame.
  XWindow Named(const std::string& name) {
    XSync(display_, False);
    return Find(root(), name);
  }

  // How X keeps the window: on its own (override-redirect), or handed to a window manager.
  bool OverrideRedirect(Window id) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, id, &attributes) && attributes.override_redirect;
  }

  // The window's size hints to its window manager: minimum and maximum size.
  bool FixedSize(Window id, int* width, int* height) {
    XSizeHints hints;
    long supplied = 0;
    if (!XGetWMNormalHints(display_, id, &hints, &supplied)) return false;
    if ((hints.flags & (PMinSize | PMaxSize)) != (PMinSize | PMaxSize)) return false;
    if (hints.min_width != hints.max_width || hints.min_height != hints.max_height) return false;
    *width = hints.min_width;
    *height = hints.min_height;
    return true;
  }

  // Maps the window, as a taskbar or pager does to bring an iconified window back: a window
  // manager takes it as a request to restore it; without one the server maps it at once.
  void Map(Window id) {
    XMapRaised(display_, id);
    XSync(display_, False);
  }

  // Raises the window from outside the program and waits until X reports it restacked (its
  // manager's frame, where a manager keeps it): a manager raises it when it gets to the request.
  bool RaiseAndAwaitRestack(Window id) {
    const Window top = TopLevelOf(id);
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, root(), &attributes);
    XSelectInput(display_, root(), attributes.your_event_mask | SubstructureNotifyMask);
    XSync(display_, False);
    XRaiseWindow(display_, id);
    XSync(display_, False);
    const bool restacked = WaitUntil([&] {
      XEvent event;
      while (XCheckTypedWindowEvent(display_, root(), ConfigureNotify, &event))
        if (event.xconfigure.window == top) return true;
      return false;
    });
    XSelectInput(display_, root(), attributes.your_event_mask);
    return restacked;
  }

  // The window on the root that holds the window: its manager's frame, or the window itself.
  Window TopLevelOf(Window id) {
    for (;;) {
      Window root_return = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display_, id, &root_return, &parent, &children, &count)) return id;
      if (children != nullptr) XFree(children);
      if (parent == root_return || parent == 0) return id;
      id = parent;
    }
  }

  // `upper` is above `lower` in the stacking order of the root's windows.
  bool StackedAbove(Window upper, Window lower) {
    const std::vector<XWindow> order = TopWindows();  // bottom first
    auto at = [&](Window id) {
      return std::find_if(order.begin(), order.end(), [&](const XWindow& w) { return w.id == id; });
    };
    return at(upper) != order.end() && at(lower) != order.end() && at(upper) > at(lower);
  }

  // Resizes the window from outside the program, as `xdotool windowsize` does.
  void Resize(Window id, int width, int height) {
    XResizeWindow(display_, id, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
  }

  // What the screen shows in a rectangle, 0x00RRGGBB, rows top-down.
  std::vector<std::uint32_t> Grab(int x, int y, int width, int height) {
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(display_, root(), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col)
        pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }
  std::uint32_t PixelAt(int x, int y) {
    std::vector<std::uint32_t> one = Grab(x, y, 1, 1);
    return one.empty() ? 0 : one.front();
  }

  // The whole screen as a PNG, for a person to look at when a check fails.
  bool SaveScreen(const std::string& path) {
    if (display_ == nullptr) return false;
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, root(), &attributes);
    std::vector<std::uint32_t> pixels = Grab(0, 0, attributes.width, attributes.height);
    if (pixels.empty()) return false;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, attributes.width, attributes.height);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < attributes.height; ++y)
      std::copy_n(pixels.begin() + static_cast<long>(y) * attributes.width, attributes.width,
                  reinterpret_cast<std::uint32_t*>(data + static_cast<long>(y) * stride));
    cairo_surface_mark_dirty(image);
    const bool ok = cairo_surface_write_to_png(image, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(image);
    return ok;
  }

  void MoveMouse(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
  }
  void Button(bool down) {
    XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
    XSync(display_, False);
  }
  void Click(int x, int y) {
    MoveMouse(x, y);
    Button(true);
    Button(false);
  }

  void Key(KeySym keysym, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False, CurrentTime);
    XSync(display_, False);
  }
  void Chord(KeySym modifier, KeySym key) {
    Key(modifier, true);
    Key(key, true);
    Key(key, false);
    Key(modifier, false);
  }

  // Types UTF-8 text as a keyboard would: each character's keysym is put on a key of its own
  // that had none, and the keys are pressed and released in turn. The keys keep their
  // characters (the server is the test's own), so a program that reads the mapping late
  // still finds the right one.
  void Type(const std::string& utf8) {
    int min_code = 0, max_code = 0, per_code = 0;
    XDisplayKeycodes(display_, &min_code, &max_code);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(min_code), max_code - min_code + 1, &per_code);
    std::vector<int> free_codes;
    for (int code = max_code; code >= min_code; --code) {
      bool empty = true;
      for (int i = 0; i < per_code; ++i) empty &= map[(code - min_code) * per_code + i] == NoSymbol;
      if (empty && typed_.count(code) == 0) free_codes.push_back(code);
    }
    XFree(map);
    std::vector<int> keys;
    for (std::uint32_t code_point : CodePoints(utf8)) {
      const KeySym keysym = code_point < 0x100 ? code_point : 0x1000000 + code_point;
      int code = 0;
      for (const auto& [known, sym] : typed_)
        if (sym == keysym) code = known;
      if (code == 0) {
        if (free_codes.empty()) return;
        code = free_codes.back();
        free_codes.pop_back();
        KeySym both[2] = {keysym, keysym};
        XChangeKeyboardMapping(display_, code, 2, both, 1);
        typed_[code] = keysym;
      }
      keys.push_back(code);
    }
    XSync(display_, False);
    for (int code : keys) {
      XTestFakeKeyEvent(display_, static_cast<unsigned>(code), True, CurrentTime);
      XTestFakeKeyEvent(display_, static_cast<unsigned>(code), False, CurrentTime);
    }
    XSync(display_, False);
  }

  // The clipboard's text as UTF-8, empty when nobody offers one.
  std::string Clipboard() {
    Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom property = XInternAtom(display_, "X_TEST_CLIPBOARD", False);
    Window reader = XCreateSimpleWindow(display_, root(), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display_, clipboard, utf8, property, reader, CurrentTime);
    XFlush(display_);
    std::string text;
    XEvent event;
    bool answered = WaitUntil([&] {
      while (XPending(display_)) {
        XNextEvent(display_, &event);
        if (event.type == SelectionNotify && event.xselection.requestor == reader) return true;
      }
      return false;
    }, 5000);
    if (answered && event.xselection.property != None) {
      Atom type;
      int format;
      unsigned long count, left;
      unsigned char* data = nullptr;
      XGetWindowProperty(display_, reader, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &left,
                         &data);
      if (data != nullptr) {
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
      }
    }
    XDestroyWindow(display_, reader);
    return text;
  }

 private:
  XWindow Find(Window parent, const std::string& name) {
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, parent, &root_return, &parent_return, &children, &count)) return XWindow{};
    XWindow found;
    for (unsigned i = 0; i < count && found.id == 0; ++i) {
      XWindow w = Describe(children[i]);
      found = w.name == name ? w : Find(children[i], name);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  static std::vector<std::uint32_t> CodePoints(const std::string& utf8) {
    std::vector<std::uint32_t> points;
    for (std::size_t i = 0; i < utf8.size();) {
      const unsigned char lead = static_cast<unsigned char>(utf8[i]);
      int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
      std::uint32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
      for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
        point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      points.push_back(point);
      i += static_cast<std::size_t>(extra) + 1;
    }
    return points;
  }

  pid_t pid_ = -1;
  pid_t manager_pid_ = -1;
  std::map<int, KeySym> typed_;  // keys given a character by Type
  std::string name_;
  ::Display* display_ = nullptr;
};

}  // namespace x_test
