// One borderless SDL window per visible top-level window, and SDL input fed back in.
#include <SDL.h>
#include <SDL_shape.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/headless_display.h"
#include "platform/display/x11_window.h"
#include "platform/win32/input.h"
#include "platform/win32/surface.h"
#include "platform/win32/window_tree.h"

namespace display {
namespace {

UINT VirtualKeyOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<UINT>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<UINT>(VK_F1 + (key - SDLK_F1));
  switch (key) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    default: return 0;
  }
}

// Changes the program asked X for lately. X tells of every change late, of a change the
// program made the same way as of one the window manager made, and not always in the order
// they were made (SDL gives some notices the place a window has when it reads them): a notice
// that matches one of these is the program's own, however late it comes.
template <class T>
class OwnRequests {
 public:
  void Add(const T& value) {
    if (recent_.size() == kKept) recent_.pop_front();
    recent_.push_back(value);
  }
  bool Contains(const T& value) const { return std::find(recent_.begin(), recent_.end(), value) != recent_.end(); }
  // For notices that come in the order of the requests (focus): requests before the one
  // reported will not be reported any more.
  bool TakeInOrder(const T& value) {
    auto it = std::find(recent_.rbegin(), recent_.rend(), value);
    if (it == recent_.rend()) return false;
    recent_.erase(recent_.begin(), std::prev(it.base()));
    return true;
  }

 private:
  static constexpr std::size_t kKept = 64;
  std::deque<T> recent_;
};

struct Pair {
  int x = 0, y = 0;
  bool operator==(const Pair& other) const { return x == other.x && y == other.y; }
};

// A window another one owns (the skin chooser, a message box) is a popup of its owner: to X a
// popup menu, which no window manager frames, places or lists.
bool IsPopup(const win32::Window& window) { return window.owner != nullptr; }

Uint32 CreationFlags(const win32::Window& window) {
  Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
  if (IsPopup(window)) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
  return flags;
}

class SdlDisplay : public Display {
 public:
  ~SdlDisplay() override {
    for (auto& entry : windows_) SDL_DestroyWindow(entry.second.sdl);
    for (auto& entry : cursors_) SDL_FreeCursor(entry.second);
    // SDL video stays up: its drivers keep caches until exit, and unloading them mid-run gains nothing.
  }

  bool Open(std::string* why_not) {
    // Window surfaces straight to the X server: the accelerated path makes each window anew
    // on its first surface, which forgets the new window's place and shape.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A click that activates a window is a click on it: SDL would otherwise drop a press that
    // it reads within a few milliseconds of the window gaining focus, as a busy program does.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The window system keeps the mouse itself (SetCapture). SDL's own capture grabs the pointer
    // for the pressed window until it reads the release, and X then reports a quick next click
    // to that window, wherever it lands.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // A query utility left open must not keep the screen awake.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const char* x_display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool x_named = x_display != nullptr && *x_display != '\0';
    const bool wayland_named = wayland != nullptr && *wayland != '\0';
    // Without a Wayland compositor to talk to, its probe only prints its own complaint.
    if (asked == nullptr && !wayland_named) {
      if (!x_named) {
        if (why_not) *why_not = "DISPLAY is not set";
        return false;
      }
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    const std::string unreachable =
        x_named ? "the X display \"" + std::string(x_display) + "\" could not be opened"
        : wayland_named ? "the Wayland display \"" + std::string(wayland) + "\" could not be opened"
                        : std::string("DISPLAY and WAYLAND_DISPLAY are not set");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (why_not)
        *why_not = asked ? std::string("SDL video could not start: ") + SDL_GetError() : unreachable;
      return false;
    }
    // Without a screen SDL falls back to drivers that show nothing; only take them when asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (std::string(driver) == "offscreen" || std::string(driver) == "dummy") &&
        (asked == nullptr || std::string(asked) != driver)) {
      if (why_not) *why_not = unreachable;
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    on_x_ = driver != nullptr && std::string(driver) == "x11";
    if (on_x_) x11::ReceiveRawEvents();
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0) {
      width_ = mode.w;
      height_ = mode.h;
    }
    SDL_StartTextInput();
    return true;
  }

  int ScreenWidth() const override { return width_; }
  int ScreenHeight() const override { return height_; }

  void WindowDestroyed(HWND hwnd) override {
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    const bool had_keyboard = SDL_GetKeyboardFocus() == it->second.sdl;
    SDL_DestroyWindow(it->second.sdl);
    windows_.erase(it);
    // Without a window manager nobody else hands the keyboard on, and typing would go nowhere.
    if (had_keyboard)
      if (Entry* active = Find(GetActiveWindow())) SDL_SetWindowInputFocus(active->sdl);
  }

  // The SDL window is made at the first show, not at creation: the pages become child windows
  // a moment after they are created and never need one.
  void WindowShown(HWND hwnd, bool visible) override {
    Entry* entry = Find(hwnd);
    win32::Window* window = win32::FindWindowRecord(hwnd);
    if (!window) return;
    if (!visible) {
      if (!entry) return;
      entry->unmapped_as_minimized = false;
      SDL_HideWindow(entry->sdl);
      return;
    }
    // A window given an owner while it was hidden is mapped as the popup it now is.
    if (entry && entry->popup != IsPopup(*window) && !(SDL_GetWindowFlags(entry->sdl) & SDL_WINDOW_SHOWN)) {
      SDL_DestroyWindow(entry->sdl);
      windows_.erase(hwnd);
      entry = nullptr;
    }
    if (!entry && !(entry = Make(hwnd, *window))) return;
    Place(*window, *entry);
    Map(*entry);
    // A window hidden while minimized comes back minimized.
    if (window->show_mode == win32::ShowMode::minimized) ShowOnX(*entry, true);
    entry->dirty = true;
  }

  void WindowMoved(HWND hwnd, const RECT&) override {
    Entry* entry = Find(hwnd);
    win32::Window* window = win32::FindWindowRecord(hwnd);
    if (!entry || !window) return;
    Place(*window, *entry);
    entry->dirty = true;
  }

  void WindowRegionChanged(HWND hwnd) override {
    Entry* entry = Find(hwnd);
    win32::Window* window = win32::FindWindowRecord(hwnd);
    if (!entry || !window) return;
    // Only a window made shapeable can take a shape: one that gains its first region is made anew.
    if (window->window_region && !entry->shaped && shapes_work_) {
      Remake(hwnd, *window);
      return;
    }
    entry->shape_stale = true;
    Place(*window, *entry);
    entry->dirty = true;
  }

  bool ShownWindow(HWND hwnd, RECT* screen_rect, bool* visible) const override {
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) {
      // A top-level window never shown yet has no SDL window: it is where the window system says, unseen.
      const win32::Window* window = win32::FindWindowRecord(hwnd);
      if (!window || window->parent) return false;
      if (screen_rect) *screen_rect = window->rect;
      if (visible) *visible = false;
      return true;
    }
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(it->second.sdl, &x, &y);
    SDL_GetWindowSize(it->second.sdl, &w, &h);
    if (screen_rect) *screen_rect = RECT{x, y, x + w, y + h};
    if (visible) *visible = (SDL_GetWindowFlags(it->second.sdl) & SDL_WINDOW_SHOWN) != 0;
    return true;
  }

  void WindowStateChanged(HWND hwnd, ShowState state) override {
    Entry* entry = Find(hwnd);
    if (!entry) return;
    ShowOnX(*entry, state == ShowState::minimized);
    entry->dirty = true;
  }

  void WindowTextChanged(HWND hwnd, const std::string& gbk) override {
    if (Entry* entry = Find(hwnd)) SDL_SetWindowTitle(entry->sdl, codepage::GbkToUtf8(gbk).c_str());
  }

  // The activated window comes to the top with the windows it owns above it, as the window
  // system orders them, so what is seen on top is what takes the mouse.
  void WindowActivated(HWND hwnd) override {
    Entry* entry = Find(hwnd);
    if (!entry) return;
    x11::WatchStacking(entry->sdl);
    SDL_RaiseWindow(entry->sdl);
    RaiseOwned(hwnd);
    // Raising takes the keyboard along; it belongs to the activated window, not to what it owns.
    SDL_SetWindowInputFocus(entry->sdl);
    own_focus_.Add(hwnd);
  }

  void PixelsChanged(HWND hwnd, const RECT&) override {
    if (Entry* entry = Find(hwnd)) entry->dirty = true;
  }

  void Present() override {
    for (auto& [hwnd, entry] : windows_) {
      if (!entry.dirty) continue;
      entry.dirty = false;
      cairo_surface_t* pixels = win32::GetWindowSurface(hwnd);
      SDL_Surface* screen = SDL_GetWindowSurface(entry.sdl);
      if (!pixels || !screen) continue;
      cairo_surface_flush(pixels);
      SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
          cairo_image_surface_get_data(pixels), cairo_image_surface_get_width(pixels),
          cairo_image_surface_get_height(pixels), 32, cairo_image_surface_get_stride(pixels), SDL_PIXELFORMAT_RGB888);
      if (!source) continue;
      SDL_BlitSurface(source, nullptr, screen, nullptr);
      SDL_FreeSurface(source);
      SDL_UpdateWindowSurface(entry.sdl);
    }
  }

  void PollInput(int timeout_ms) override {
    if (timeout_ms > 0) {
      WaitForInput(timeout_ms, -1);
      return;
    }
    // An empty poll costs microseconds; a busy loop that polls without waiting asks SDL at most
    // once a millisecond until input arrives again.
    if (!last_poll_had_input_ && std::chrono::steady_clock::now() - last_poll_ < std::chrono::milliseconds(1)) return;
    ReadEvents();
  }

  // Sleeps in poll() on the X connection itself: SDL's own waits look again every few milliseconds.
  void WaitForInput(int timeout_ms, int wake_fd) override {
    if (ReadEvents()) return;
    // Handling input may have read more events off the connection into the client's queue,
    // where poll() cannot see them: one more pump takes them in.
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
      ReadEvents();
      return;
    }
    if (connection_fd_ < 0 && !windows_.empty()) connection_fd_ = x11::ConnectionFd(windows_.begin()->second.sdl);
    // A video driver whose connection is unknown is looked at every 10 ms instead.
    if (connection_fd_ < 0 && !windows_.empty() && (timeout_ms < 0 || timeout_ms > 10)) timeout_ms = 10;
    pollfd sources[2] = {{wake_fd, POLLIN, 0}, {connection_fd_, POLLIN, 0}};  // poll skips a negative fd
    poll(sources, 2, timeout_ms);
    ReadEvents();
  }
  bool HasDesktopClipboard() const override { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

  void SetClipboardText(const std::string& utf8) override { SDL_SetClipboardText(utf8.c_str()); }

  bool ClipboardText(std::string* utf8) override {
    if (!SDL_HasClipboardText()) return false;
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    *utf8 = text;
    SDL_free(text);
    return true;
  }

  void SetCursorShape(LPCSTR idc) override {
    SDL_SystemCursor shape = SDL_SYSTEM_CURSOR_ARROW;
    if (idc == IDC_HAND) shape = SDL_SYSTEM_CURSOR_HAND;
    else if (idc == IDC_SIZEWE) shape = SDL_SYSTEM_CURSOR_SIZEWE;
    else if (idc == IDC_SIZENS) shape = SDL_SYSTEM_CURSOR_SIZENS;
    else if (idc == IDC_SIZENWSE) shape = SDL_SYSTEM_CURSOR_SIZENWSE;
    else if (idc == IDC_SIZENESW) shape = SDL_SYSTEM_CURSOR_SIZENESW;
    else if (idc == IDC_SIZEALL) shape = SDL_SYSTEM_CURSOR_SIZEALL;
    else if (idc == IDC_IBEAM) shape = SDL_SYSTEM_CURSOR_IBEAM;
    else if (idc == IDC_WAIT) shape = SDL_SYSTEM_CURSOR_WAIT;
    if (!cursors_[shape]) cursors_[shape] = SDL_CreateSystemCursor(shape);
    if (cursors_[shape]) SDL_SetCursor(cursors_[shape]);
  }

 private:
  std::chrono::steady_clock::time_point last_poll_{};
  bool last_poll_had_input_ = false;
  int connection_fd_ = -1;
  bool shapes_work_ = true;  // false once the server refused a shapeable window

  struct Entry {
    SDL_Window* sdl = nullptr;
    bool dirty = true;
    bool shaped = false;       // made as a shapeable window (the window had a region)
    bool shape_stale = true;   // the window's region (or its size) changed since the last shape
    bool popup = false;        // made as a popup menu
    bool fixed_size = true;    // the window system gives it no sizing border
    Pair asked_place{-1000000, -1000000};  // where the program last put it on X, or X said it is
    Pair asked_size;
    Pair held_size;            // the size its hints to the window manager hold
    OwnRequests<Pair> own_places;
    OwnRequests<Pair> own_sizes;
    std::optional<Pair> moved_by_system;  // the latest place and size a window manager gave it
    std::optional<Pair> sized_by_system;
    // Without a window manager nobody iconifies a window: the display unmaps it itself.
    bool unmapped_as_minimized = false;
    bool minimize_in_flight = false;  // asked of the window manager, not yet reported done
    bool restore_in_flight = false;
    int own_shows = 0;                // shows of the program's whose notices are still to come
  };

  // Handles what SDL has queued; false when there was nothing.
  bool ReadEvents() {
    last_poll_ = std::chrono::steady_clock::now();
    SDL_Event event;
    bool any = false;
    while (SDL_PollEvent(&event)) {
      Handle(event);
      any = true;
    }
    last_poll_had_input_ = any;
    FollowSystemMoves();
    return any;
  }

  // The window's SDL window, made shapeable only when the window has a region; a plain
  // window where shapes are not supported.
  Entry* Make(HWND hwnd, const win32::Window& window) {
    const std::string title = codepage::GbkToUtf8(window.text);
    int w = std::max(1, win32::ClientWidth(window)), h = std::max(1, win32::ClientHeight(window));
    const bool wants_shape = window.window_region && shapes_work_;
    const Uint32 flags = CreationFlags(window);
    SDL_Window* sdl = nullptr;
    if (wants_shape) {
      sdl = SDL_CreateShapedWindow(title.c_str(), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), flags);
      shapes_work_ = sdl != nullptr;
    }
    if (!sdl) sdl = SDL_CreateWindow(title.c_str(), window.rect.left, window.rect.top, w, h, flags);
    if (!sdl) return nullptr;
    Entry& entry = windows_[hwnd];
    entry.sdl = sdl;
    entry.shaped = wants_shape && shapes_work_;
    entry.popup = IsPopup(window);
    entry.fixed_size = !(window.style & WS_THICKFRAME);
    entry.asked_size = Pair{w, h};
    Place(window, entry);
    return &entry;
  }

  // A window whose SDL window cannot show its region: a shapeable one takes its place.
  void Remake(HWND hwnd, const win32::Window& window) {
    const bool shown = (window.style & WS_VISIBLE) != 0;
    WindowDestroyed(hwnd);
    if (!shown) return;  // the next show makes it
    WindowShown(hwnd, true);
    if (hwnd == GetActiveWindow()) WindowActivated(hwnd);
  }

  // Brings the SDL window to where and how the window system has it: size, shape, then the
  // position last, since resizing a shaped window parks it off screen until it is placed.
  // Each is asked of X only when it differs from what was asked last, so a notice that merely
  // reports an older request never makes the program repeat or undo anything.
  void Place(const win32::Window& window, Entry& entry) {
    const Pair size{std::max(1, win32::ClientWidth(window)), std::max(1, win32::ClientHeight(window))};
    bool parked = false;
    if (!(entry.asked_size == size)) {
      if (entry.shaped) {
        // SDL parks a resized shaped window off screen and brings it back to where it thinks
        // it was once it is shaped: both moves are the display's own, and it is placed anew.
        Pair shown;
        SDL_GetWindowPosition(entry.sdl, &shown.x, &shown.y);
        entry.own_places.Add(Pair{-1000, -1000});
        entry.own_places.Add(shown);
        parked = true;
      }
      SDL_SetWindowSize(entry.sdl, size.x, size.y);
      entry.asked_size = size;
      entry.own_sizes.Add(size);
      entry.shape_stale = true;
    }
    if (!(entry.held_size == size)) HoldSize(entry, size);
    if (entry.shaped && entry.shape_stale) {
      ApplyShape(window, entry, size.x, size.y);
      entry.shape_stale = false;
    }
    const Pair place{window.rect.left, window.rect.top};
    if (parked || !(entry.asked_place == place)) {
      SDL_SetWindowPosition(entry.sdl, place.x, place.y);
      x11::MoveWindow(entry.sdl, place.x, place.y);
      entry.asked_place = place;
      entry.own_places.Add(place);
    }
  }

  static void HoldSize(Entry& entry, const Pair& size) {
    x11::HoldPlaceAndSize(entry.sdl, entry.fixed_size, size.x, size.y);
    entry.held_size = size;
  }

  // SDL reports the program's own show at once, in the queue of X's notices.
  static void Map(Entry& entry) {
    if (!(SDL_GetWindowFlags(entry.sdl) & SDL_WINDOW_SHOWN)) ++entry.own_shows;
    SDL_ShowWindow(entry.sdl);
  }

  // What X shows of the window: iconified (by the window manager, or unmapped by the display
  // where there is none) or not.
  static bool MinimizedOnX(const Entry& entry) {
    return entry.unmapped_as_minimized || (SDL_GetWindowFlags(entry.sdl) & SDL_WINDOW_MINIMIZED) != 0;
  }

  // Asks X for the window system's state of the window, unless X has it or it is asked already.
  void ShowOnX(Entry& entry, bool minimized) {
    if (minimized) {
      if (MinimizedOnX(entry) || entry.minimize_in_flight) return;
      if (x11::WindowManagerRuns(entry.sdl)) {
        entry.minimize_in_flight = true;
        SDL_MinimizeWindow(entry.sdl);
      } else {
        entry.unmapped_as_minimized = true;
        SDL_HideWindow(entry.sdl);
      }
      return;
    }
    if (entry.unmapped_as_minimized) {
      entry.unmapped_as_minimized = false;
      Map(entry);
    } else if (SDL_GetWindowFlags(entry.sdl) & SDL_WINDOW_MINIMIZED) {
      entry.restore_in_flight = true;
      SDL_RestoreWindow(entry.sdl);
    }
    // A minimize still in flight is undone when its notice comes back (NoticeState).
  }

  // X reports the window iconified (`minimized`) or mapped again. A notice of the program's own
  // request agrees with the window system, or is overtaken by a later request, which is then
  // asked again; any other is the window manager's (or another client's) doing, and the
  // window system follows it.
  void NoticeState(HWND hwnd, bool minimized) {
    Entry* entry = Find(hwnd);
    win32::Window* window = win32::FindWindowRecord(hwnd);
    if (!entry || !window) return;
    bool& in_flight = minimized ? entry->minimize_in_flight : entry->restore_in_flight;
    const bool own = in_flight;
    in_flight = false;
    if (!minimized) entry->unmapped_as_minimized = false;
    const bool system_minimized = window->show_mode == win32::ShowMode::minimized;
    if (system_minimized == minimized || !(window->style & WS_VISIBLE)) return;
    if (own) {
      ShowOnX(*entry, system_minimized);
      return;
    }
    ShowWindow(hwnd, minimized ? SW_SHOWMINNOACTIVE : SW_RESTORE);
    if (Entry* still = Find(hwnd)) still->dirty = true;
  }

  void NoticeFocus(HWND hwnd) {
    if (!hwnd || own_focus_.TakeInOrder(hwnd) || GetActiveWindow() == hwnd) return;
    win32::Window* window = win32::FindWindowRecord(hwnd);
    if (window && (window->style & WS_VISIBLE) && window->show_mode != win32::ShowMode::minimized)
      SetActiveWindow(hwnd);
  }

  void RaiseOwned(HWND owner) {
    const std::vector<HWND>& order = win32::TopLevelOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      win32::Window* window = win32::FindWindowRecord(*it);
      Entry* owned = Find(*it);
      if (window && owned && window->owner == owner && (window->style & WS_VISIBLE)) SDL_RaiseWindow(owned->sdl);
    }
  }

  // A window manager raises a window it was asked to raise late, over the popups that the
  // program raised above it meanwhile: they are raised again.
  void KeepPopupsAbove(const SDL_Event& event) {
    for (auto& [hwnd, entry] : windows_) {
      win32::Window* window = win32::FindWindowRecord(hwnd);
      if (!entry.popup || !window || !(window->style & WS_VISIBLE)) continue;
      Entry* owner = Find(window->owner);
      if (owner && x11::RestacksWindow(event, owner->sdl)) x11::Raise(entry.sdl);
    }
  }

  static void ApplyShape(const win32::Window& window, Entry& entry, int w, int h) {
    SDL_Surface* mask = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!mask) return;
    if (!window.window_region) {
      SDL_FillRect(mask, nullptr, 0xFFFFFFFFu);
    } else {
      SDL_FillRect(mask, nullptr, 0);
      for (const RECT& r : window.window_region->Rects()) {
        SDL_Rect part{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                      static_cast<int>(r.bottom - r.top)};
        SDL_FillRect(mask, &part, 0xFFFFFFFFu);
      }
    }
    SDL_WindowShapeMode mode{};
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    SDL_SetWindowShape(entry.sdl, mask, &mode);
    SDL_FreeSurface(mask);
  }

  // A window the window manager moved or resized (or placed on mapping) is where and as large
  // as it now is: the window system takes that, with its own messages, so hit-testing and
  // screen coordinates match what is seen. What the window system then settles on (a window
  // may refuse a size) is asked of X in turn.
  void FollowSystemMoves() {
    std::vector<HWND> changed;
    for (auto& [hwnd, entry] : windows_)
      if (entry.moved_by_system || entry.sized_by_system) changed.push_back(hwnd);
    for (HWND hwnd : changed) {
      Entry* entry = Find(hwnd);
      win32::Window* window = win32::FindWindowRecord(hwnd);
      if (!entry || !window) continue;
      UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
      Pair place{window->rect.left, window->rect.top};
      Pair size{win32::ClientWidth(*window), win32::ClientHeight(*window)};
      if (entry->moved_by_system) place = *entry->moved_by_system, entry->asked_place = place;
      else flags |= SWP_NOMOVE;
      // SDL keeps a shaped window's mask at the size it last set itself: asking again, for
      // the size the window system settles on, resizes the mask too.
      if (entry->sized_by_system) size = *entry->sized_by_system, entry->asked_size = Pair{};
      else flags |= SWP_NOSIZE;
      entry->moved_by_system.reset();
      entry->sized_by_system.reset();
      SetWindowPos(hwnd, nullptr, place.x, place.y, size.x, size.y, flags);
      if ((entry = Find(hwnd)) && (window = win32::FindWindowRecord(hwnd))) {
        if (!(flags & SWP_NOSIZE)) entry->shape_stale = true;
        Place(*window, *entry);
        entry->dirty = true;
      }
    }
  }

  Entry* Find(HWND hwnd) {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : &it->second;
  }

  HWND WindowOf(Uint32 sdl_id) {
    for (auto& [hwnd, entry] : windows_)
      if (SDL_GetWindowID(entry.sdl) == sdl_id) return hwnd;
    return nullptr;
  }

  // Screen position of a point given in an SDL window's coordinates: the SDL window shows
  // the top-level window's client area, so its point (x, y) is that window's client point.
  POINT ScreenPoint(Uint32 sdl_id, int x, int y) {
    if (win32::Window* window = win32::FindWindowRecord(WindowOf(sdl_id)))
      return POINT{window->rect.left + x, window->rect.top + y};
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    return POINT{gx, gy};
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_MOUSEMOTION: {
        // A position in the window's coordinates is one in the window's place of when X sent it,
        // which a drag has changed since: on X the motions come from X's own events
        // (InjectPointer), in screen coordinates.
        if (on_x_) break;
        const POINT p = ScreenPoint(event.motion.windowID, event.motion.x, event.motion.y);
        win32::InjectMouse(win32::MouseAction::move, p.x, p.y);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (on_x_) break;  // X's own button events carry their screen position (InjectPointer)
        POINT p = ScreenPoint(event.button.windowID, event.button.x, event.button.y);
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (event.button.button == SDL_BUTTON_LEFT)
          win32::InjectMouse(down ? win32::MouseAction::down : win32::MouseAction::up, p.x, p.y);
        else if (event.button.button == SDL_BUTTON_RIGHT)
          win32::InjectMouse(down ? win32::MouseAction::right_down : win32::MouseAction::right_up, p.x, p.y);
        break;
      }
      case SDL_MOUSEWHEEL: {
        if (on_x_) break;
        int gx = 0, gy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        win32::InjectWheel(gx, gy, event.wheel.y * WHEEL_DELTA);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (UINT vk = VirtualKeyOf(event.key.keysym.sym)) win32::InjectKey(vk, event.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT:
        win32::InjectText(codepage::Utf8ToGbk(event.text.text));
        break;
      case SDL_QUIT:  // SIGINT, SIGTERM or the session ending: the message loop ends as it normally does
        PostQuitMessage(0);
        break;
      case SDL_WINDOWEVENT:
        NoticeWindowEvent(event.window);
        break;
      case SDL_SYSWMEVENT:
        InjectPointer(x11::ReadPointer(event));
        KeepPopupsAbove(event);
        break;
      default:
        break;
    }
  }

  void NoticeWindowEvent(const SDL_WindowEvent& notice) {
    HWND hwnd = WindowOf(notice.windowID);
    Entry* entry = Find(hwnd);
    if (!entry) return;
    const Pair reported{notice.data1, notice.data2};
    switch (notice.event) {
      case SDL_WINDOWEVENT_CLOSE: win32::InjectClose(hwnd); break;
      case SDL_WINDOWEVENT_EXPOSED: entry->dirty = true; break;
      case SDL_WINDOWEVENT_MOVED:
        if (!entry->own_places.Contains(reported)) entry->moved_by_system = reported;
        break;
      case SDL_WINDOWEVENT_RESIZED:
        if (!entry->own_sizes.Contains(reported)) entry->sized_by_system = reported;
        break;
      case SDL_WINDOWEVENT_MINIMIZED: NoticeState(hwnd, true); break;
      case SDL_WINDOWEVENT_SHOWN:
        if (entry->own_shows > 0) {
          --entry->own_shows;
          break;
        }
        NoticeState(hwnd, false);  // mapped by someone else: a restore
        break;
      case SDL_WINDOWEVENT_RESTORED: NoticeState(hwnd, false); break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: NoticeFocus(hwnd); break;
      default: break;
    }
  }

  void InjectPointer(const x11::PointerEvent& pointer) {
    using Kind = x11::PointerEvent::Kind;
    if (pointer.kind == Kind::none) return;
    const int x = pointer.screen_x, y = pointer.screen_y;
    using win32::MouseAction;
    if (pointer.kind == Kind::motion) {
      win32::InjectMouse(MouseAction::move, x, y);
      return;
    }
    const bool down = pointer.kind == Kind::press;
    if (pointer.button == 1) win32::InjectMouse(down ? MouseAction::down : MouseAction::up, x, y);
    else if (pointer.button == 3) win32::InjectMouse(down ? MouseAction::right_down : MouseAction::right_up, x, y);
    else if ((pointer.button == 4 || pointer.button == 5) && down)  // the wheel, one notch a press
      win32::InjectWheel(x, y, pointer.button == 4 ? WHEEL_DELTA : -WHEEL_DELTA);
  }

  bool on_x_ = false;
  int width_ = 1024;
  int height_ = 768;
  OwnRequests<HWND> own_focus_;
  std::map<HWND, Entry> windows_;
  std::map<SDL_SystemCursor, SDL_Cursor*> cursors_;
};

}  // namespace

bool UseSdlDisplay(std::string* why_not) {
  auto sdl = std::make_unique<SdlDisplay>();
  if (!sdl->Open(why_not)) return false;
  SdlDisplay* shown = sdl.get();
  ReplaceDisplay(std::move(sdl));
  // Windows shown already get their SDL windows now.
  for (HWND top : win32::TopLevelOrder()) {
    if (win32::Window* window = win32::FindWindowRecord(top); window && (window->style & WS_VISIBLE))
      shown->WindowShown(top, true);
  }
  return true;
}

}  // namespace display
