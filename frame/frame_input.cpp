/*
 * Turns the framed window's messages into button, tab, skin-chooser, move and resize actions.
 * FrameWindowProc sorts each message to a handler and then passes it on to the window's original
 * procedure. A mouse move updates the hover states and stores the resize zone that the next press
 * reads. A press marks the item under it or starts a move or size loop, while a title button's
 * action waits for the release. PressMissed carries the outcome of a press: 0 when an item took
 * it, 1 when none did.
 */
#include "frame/frame_state.h"
#include "platform/runtime/gbk.h"
#include "platform/runtime/runtime.h"
#include "platform/win32/win32.h"

namespace {

// Ties a zone's name to its cursor and to the hit-test code that makes the system size that edge
// or corner.
struct ResizeZoneRow {
  const char* name;  // UTF-8
  LPCSTR cursor;
  WPARAM hit_test;
};

// In test order; the last row is every other point.
const ResizeZoneRow kZones[] = {
    {"左右", IDC_SIZEWE, HTRIGHT},
    {"上左", IDC_SIZENWSE, HTBOTTOMRIGHT},
    {"上下", IDC_SIZENS, HTBOTTOM},
    {"上右", IDC_SIZENESW, HTTOPRIGHT},
};

const Text& DefaultZone() { return GBK("默认"); }

// Sorts a client point into a resize zone; the left and top edges have none of their own. In an
// 800 by 600 frame, (797, 300) is on the right edge, (795, 595) in the bottom right corner, (400,
// 595) on the bottom edge and (795, 5) in the top right corner.
Text ZoneOf(int x, int y) {
  const int w = Fg().FrameState.Width, h = Fg().FrameState.Height;
  if (x > w - 4 && 10 < y && y < h - 10) return GBK("左右");
  // The corner must be tested before the bottom edge, whose test also covers it.
  if (x > w - 10 && y > h - 9) return GBK("上左");
  if (y > h - 9) return GBK("上下");
  if (x > w - 10 && y < 10 && y < h - 9) return GBK("上右");
  return DefaultZone();
}

// The table's names are UTF-8 and the stored zone is GBK, so each name is converted before the
// comparison. The default zone and an empty text have no row and give null, which callers take as
// an arrow cursor or no resize.
const ResizeZoneRow* ZoneRow(const Text& zone) {
  for (const ResizeZoneRow& row : kZones)
    if (codepage::Utf8ToGbk(row.name) == zone) return &row;
  return nullptr;
}

void SetZoneCursor() {
  if (Fg().FrameState.Resizable != 1) return;
  const ResizeZoneRow* row = ZoneRow(Fg().ResizeZone);
  SetCursor(LoadCursorA(nullptr, row != nullptr ? row->cursor : IDC_ARROW));
}

// Reports the press as one on a window edge, so that the default procedure enters its size loop.
// The send returns when that loop ends, which is what lets WithOutlineDragging restore the setting
// afterwards.
void StartResize() {
  if (Fg().FrameState.Resizable != 1) return;
  const ResizeZoneRow* row = ZoneRow(Fg().ResizeZone);
  if (row != nullptr) SendMessageA(Fg().FrameState.Window, WM_NCLBUTTONDOWN, row->hit_test, 0);
}

// Gives FadeStep the signature of a timer callback; the arguments can be dropped because there is
// one frame per process.
void CALLBACK FadeTimerProc(HWND, UINT, UINT_PTR, DWORD) { FadeStep(); }

// Handlers run before the system command, and for close before the program ends, so they see the
// window as it was when clicked.
void RunButtonAction(int slot) {
  SkinFrameGlobals& g = Fg();
  TitleButton& button = g.Button(slot);
  HWND window = g.FrameState.Window;
  const ButtonHandler handler = button.Handler;
  switch (button.Action) {
    case ButtonAction::close:
      if (handler != nullptr) handler();
      EndProgram(0);
      break;
    case ButtonAction::maximize:
      // The button toggles on this flag. The handler runs on the way to maximized but not on the
      // way back.
      if (g.Maximized == 0) {
        if (handler != nullptr) handler();
        SendMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        g.Maximized = 1;
      } else {
        g.Maximized = 0;
        SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
      }
      break;
    case ButtonAction::minimize:
      if (handler != nullptr) handler();
      // SC_MINIMIZE with its lowest bit set, which the system ignores.
      SendMessageA(window, WM_SYSCOMMAND, 0xF021, 0);
      break;
    case ButtonAction::help:
    case ButtonAction::menu:
      if (handler != nullptr) handler();
      break;
    // The skin button acts on the press, in PressSkinButton, so a release has nothing to run.
    case ButtonAction::skin:
    case ButtonAction::none:
      break;
  }
}

void CallPageHandler(int i) {
  TabHandler handler = Fg().Tab(i).Handler;
  if (handler != nullptr) handler(i);
}

// Runs the system's move or size loop with full-window dragging off, then puts it back.
template <class Loop>
void WithOutlineDragging(Loop loop) {
  // The setting belongs to the whole desktop, so it is changed just for the length of the loop.
  // The final argument of 0 keeps the change out of the user's profile. The loop must block until
  // the drag is over, or the setting would come back too early.
  BOOL full = FALSE;
  SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
  if (full != FALSE) SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, 0, nullptr, 0);
  loop();
  SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, static_cast<UINT>(full), nullptr, 0);
}

// Each slot missed sets PressMissed to 1, and a hit sets it to 0 and stops: a press on slot 3
// writes 1, 1, 0. Neighbouring rectangles share an edge column, where the stop gives the press to
// the lower slot.
void PressTitleButtons(const PixelPoint& p) {
  SkinFrameGlobals& g = Fg();
  for (int slot = 1; slot <= 5; ++slot) {
    TitleButton& button = g.Button(slot);
    if (!PointInRect(button.Rect, p)) {
      g.PressMissed = 1;
      continue;
    }
    if (button.State == item_state::kPressed) continue;
    button.State = item_state::kPressed;
    DrawTitleButton(slot, 255);
    g.PressMissed = 0;
    break;
  }
}

// Can only clear PressMissed, so it relies on PressTitleButtons having set it first. A press on
// the tab already selected counts as taken but does not call its handler again.
void PressTabs(const PixelPoint& p) {
  SkinFrameGlobals& g = Fg();
  for (int i = 1; i <= g.PageCount; ++i) {
    PageTab& tab = g.Tab(i);
    if (!PointInRect(tab.Rect, p)) continue;
    if (tab.State != item_state::kSelected) {
      tab.State = item_state::kSelected;
      // Drawing a selected tab also shows its page, so the page is up before the handler runs.
      DrawPageTab(i);
      CallPageHandler(i);
      g.ShownPage = tab.Page;
    }
    for (int other = 1; other <= g.PageCount; ++other) {
      if (other == i) continue;
      g.Tab(other).State = item_state::kNormal;
      DrawPageTab(other);
    }
    g.PressMissed = 0;
  }
}

// The inert state stops hover effects, because FollowHover reacts to the normal and hovered states
// alone. The selected tab keeps its state and so its page.
void SetUnselectedTabStates(int state) {
  for (auto& tab : Fg().PageTabs)
    if (tab->State != item_state::kSelected) tab->State = state;
}

// The pressed state stands for an open chooser. A second press on the button leaves it open, and a
// press elsewhere in the frame closes it. That closing press does not clear PressMissed, so it can
// also start a window drag.
void PressSkinButton(const PixelPoint& p) {
  SkinFrameGlobals& g = Fg();
  TitleButton& skin = g.Button(kSkinButtonSlot);
  if (PointInRect(skin.Rect, p)) {
    if (skin.State != item_state::kPressed) {
      skin.State = item_state::kPressed;
      DrawSkinButton(255);
      LoadWindow("SkinChooser");
      SetUnselectedTabStates(item_state::kInert);
    }
    g.PressMissed = 0;
    return;
  }
  if (skin.State != item_state::kPressed) return;
  // Reset before the repaint, since PaintBody draws the pressed look from this state.
  skin.State = item_state::kNormal;
  UnloadWindow("SkinChooser");
  RepaintFrame();
  SetUnselectedTabStates(item_state::kNormal);
}

// Another window took the mouse (or it was released without a release over the frame): a
// title button held down goes back to normal without running its action.
void HandleCaptureLost(HWND taker) {
  SkinFrameGlobals& g = Fg();
  // The frame's own SetCapture can report the frame as the taker, which must not cancel the press
  // it was made for.
  if (taker == g.FrameState.Window) return;
  for (int slot = 1; slot <= 5; ++slot) {
    if (g.Button(slot).State != item_state::kPressed) continue;
    g.Button(slot).State = item_state::kNormal;
    DrawTitleButton(slot, 255);
  }
  g.PressMissed = 1;
}

void HandleMouseLeave() {
  SkinFrameGlobals& g = Fg();
  for (int i = 1; i <= g.PageCount; ++i) {
    if (g.Tab(i).State == item_state::kHover) {
      g.Tab(i).State = item_state::kNormal;
      DrawPageTab(i);
      return;
    }
    for (int slot = 1; slot <= 6; ++slot) {
      if (g.Button(slot).State != item_state::kHover) continue;
      g.Button(slot).State = item_state::kNormal;
      if (slot == kSkinButtonSlot)
        DrawSkinButton(255);
      else
        DrawTitleButton(slot, 255);
      break;
    }
  }
}

}  // namespace

// The halves are zero-extended: 0x00500123 gives x 291 and y 80, and a half of 0xFFFF gives 65535,
// not -1.
int LowWord(LPARAM lparam) { return static_cast<int>(lparam & 0xFFFF); }
int HighWord(LPARAM lparam) { return static_cast<int>((lparam >> 16) & 0xFFFF); }

// Both edges count as inside: x 10 with width 25 accepts 10 to 35.
bool PointInRect(const PixelRect& rect, const PixelPoint& point) {
  return rect.x <= point.x && point.x <= rect.x + rect.width && rect.y <= point.y &&
         point.y <= rect.y + rect.height;
}

// Pressed, selected and inert items pass through unchanged, so a caller redraws only when hovering
// starts or ends.
bool FollowHover(std::int32_t& state, const PixelRect& rect, const PixelPoint& point) {
  const bool inside = PointInRect(rect, point);
  if (inside && state == item_state::kNormal) {
    state = item_state::kHover;
    return true;
  }
  if (!inside && state == item_state::kHover) {
    state = item_state::kNormal;
    return true;
  }
  return false;
}

LRESULT CALLBACK FrameWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages can arrive while no state exists; they get the default handling, since Fg() would
  // dereference null.
  if (SkinFrameState == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  SkinFrameGlobals& g = Fg();
  const int x = LowWord(lparam), y = HighWord(lparam);
  switch (message) {
    case WM_SIZE: LayoutFrame(); break;
    case WM_ACTIVATE: RepaintFrame(); break;
    case WM_PAINT:
      g.FrameHook.PaintBegin();
      PaintFrame();
      g.FrameHook.PaintEnd();
      break;
    case WM_MOUSEMOVE: {
      HandleMouseMove(x, y);
      // A leave request is used up once WM_MOUSELEAVE is posted, so every move renews it.
      TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
      TrackMouseEvent(&track);
      break;
    }
    case WM_LBUTTONDOWN: HandleMouseDown(x, y); break;
    case WM_LBUTTONUP: HandleMouseUp(x, y); break;
    case WM_MOUSELEAVE: HandleMouseLeave(); break;
    case WM_CAPTURECHANGED: HandleCaptureLost(reinterpret_cast<HWND>(lparam)); break;
    default: break;
  }
  return g.FrameHook.CallOriginal(window, message, wparam, lparam);
}

// Lays the buttons out from the right edge, each ending where the one before starts. At width 800,
// slot 1 starts at 752 and slot 2 at 727, and 727 + 25 = 752.
void PlaceTitleButtons() {
  SkinFrameGlobals& g = Fg();
  const int w = g.FrameState.Width;
  g.Button(1).Rect = {w - 48, 3, 37, 19};
  g.Button(2).Rect = {w - 73, 3, 25, 19};
  g.Button(3).Rect = {w - 98, 3, 25, 19};
  g.Button(4).Rect = {w - 123, 3, 25, 19};
  g.Button(5).Rect = {w - 148, 3, 25, 19};
  g.Button(6).Rect = {w - 35, 80, 27, 22};
}

void LayoutFrame() {
  if (!FrameReady()) return;
  SkinFrameGlobals& g = Fg();
  FrameRecord& frame = g.FrameState;
  HWND window = frame.Window;
  RECT rect{};
  GetWindowRect(window, &rect);
  frame.Width = rect.right - rect.left;
  frame.Height = rect.bottom - rect.top;
  const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  // Growing the window brings a WM_SIZE that runs this method again and stores the new size. The
  // height step then reuses the widened width, and w and h are read after both steps.
  if (frame.MinWidth > frame.Width) SetWindowPos(window, nullptr, 0, 0, frame.MinWidth, frame.Height, flags);
  if (frame.MinHeight > frame.Height) SetWindowPos(window, nullptr, 0, 0, frame.Width, frame.MinHeight, flags);
  const int w = frame.Width, h = frame.Height;
  PlaceTitleButtons();
  // The container is made by the first full paint, so an earlier layout places just the buttons.
  if (g.PageContainer.Exists()) {
    g.PageContainer.Move(frame_geometry::kBorder, frame_geometry::kHeaderHeight, frame_geometry::ContainerWidth(w),
                         frame_geometry::ContainerHeight(h));
    MoveWindow(g.ShownPage, 0, 0, g.PageContainer.GetWidth(), g.PageContainer.GetHeight(), TRUE);
  }
  RepaintFrame();
}

void HandleMouseMove(int x, int y) {
  SkinFrameGlobals& g = Fg();
  const PixelPoint p{x, y};
  for (int i = 1; i <= g.PageCount; ++i)
    if (FollowHover(g.Tab(i).State, g.Tab(i).Rect, p)) DrawPageTab(i);
  for (int slot = 1; slot <= 5; ++slot) {
    TitleButton& button = g.Button(slot);
    if (!FollowHover(button.State, button.Rect, p)) continue;
    if (button.State == item_state::kNormal) {
      DrawTitleButton(slot, 255);
      continue;
    }
    // Slots 1 to 3 fade in by the timer; 4 and 5 show at once.
    if (slot >= 4) DrawTitleButton(slot, 255);
    // A new hover restarts the fade from transparent. Setting a timer with the same id replaces
    // the running one, so timers do not pile up.
    g.FadeAlpha = 0;
    SetTimer(g.FrameState.Window, kFadeTimerId, 20, FadeTimerProc);
  }
  TitleButton& skin = g.Button(kSkinButtonSlot);
  if (FollowHover(skin.State, skin.Rect, p)) DrawSkinButton();
  g.ResizeZone = ZoneOf(x, y);
  if (g.ResizeZone != DefaultZone()) SetZoneCursor();
}

// Opacity rises by 5 a tick from 0, so tick 51 draws at 255, about a second after the hover began.
void FadeStep() {
  if (!FrameReady()) return;
  SkinFrameGlobals& g = Fg();
  bool fading = false;
  for (int slot = 1; slot <= 3; ++slot) {
    if (g.Button(slot).State != item_state::kHover) continue;
    fading = true;
    if (g.FadeAlpha > 255) KillTimer(g.FrameState.Window, kFadeTimerId);
    g.FadeAlpha += 5;
    DrawTitleButton(slot, g.FadeAlpha);
  }
  // Nothing left to fade in (a hover of slot 4 or 5, or one that ended early): an idle frame runs no timer.
  if (!fading) KillTimer(g.FrameState.Window, kFadeTimerId);
}

void HandleMouseDown(int x, int y) {
  SkinFrameGlobals& g = Fg();
  const PixelPoint p{x, y};
  // This goes first because its misses set PressMissed to 1, which the other two can only clear.
  PressTitleButtons(p);
  PressTabs(p);
  PressSkinButton(p);
  HWND window = g.FrameState.Window;
  // A press on the frame's own items keeps the mouse until its release, wherever that lands.
  if (g.PressMissed == 0) SetCapture(window);
  // A press that hit no item, away from the resize zones, drags the window as if by its caption.
  if (g.PressMissed == 1 && g.ResizeZone == DefaultZone()) {
    WithOutlineDragging([&] { SendMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, 0); });
  } else if (g.FrameState.Resizable == 1 && !g.ResizeZone.empty() && g.ResizeZone != DefaultZone()) {
    WithOutlineDragging([&] {
      SetZoneCursor();
      StartResize();
    });
  }
}

void HandleMouseUp(int x, int y) {
  SkinFrameGlobals& g = Fg();
  int released = 0;
  for (int slot = 1; slot <= 5; ++slot) {
    TitleButton& button = g.Button(slot);
    if (button.State != item_state::kPressed) continue;
    // Cleared before the capture is released, because that release sends WM_CAPTURECHANGED, whose
    // handler looks for pressed buttons.
    button.State = item_state::kNormal;
    DrawTitleButton(slot, 255);
    released = slot;
    break;
  }
  // The mouse goes back before the action runs: an action may end the program or open a box.
  if (GetCapture() == g.FrameState.Window) ReleaseCapture();
  // Letting go outside the button that was pressed cancels the click.
  if (released != 0 && PointInRect(g.Button(released).Rect, {x, y})) RunButtonAction(released);
  // The action may have freed the state, so the global pointer is tested again.
  if (SkinFrameState != nullptr) Fg().PressMissed = 1;
}
