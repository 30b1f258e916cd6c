// "Button": push buttons and group boxes. A group box here is a container: the controls
// placed in it are its children, so it passes their notifications on to its own parent.
#include <string>

#include "platform/controls/control_common.h"
#include "platform/controls/control_procs.h"

namespace controls {

namespace {

constexpr int kGroupCaptionLeft = 8;
constexpr int kGroupCaptionPadding = 2;

// One per window, found through States(). tracking and key_pressed record which input began a
// press, while pressed records just the drawn look: dragging off the button clears pressed but
// leaves tracking set, so dragging back pushes it in again.
struct ButtonState {
  HFONT font = nullptr;
  bool tracking = false;    // the left button went down on us and is still held
  bool pressed = false;     // drawn pushed in
  bool key_pressed = false;  // Space held while focused
  bool focused = false;
};

StateMap<ButtonState>& States() {
  // never destroyed: releases at exit (a library's exit(), static destructors) still find it
  static auto* states = new StateMap<ButtonState>;
  return *states;
}

// Read from the window style on each call, so a type changed by BM_SETSTYLE counts from the next
// message or paint.
LONG_PTR ButtonType(HWND window) { return WindowStyle(window) & BS_TYPEMASK; }

void DrawCaption(HDC dc, HWND window, const ButtonState& state, const RECT& box) {
  const std::string caption = WindowText(window);
  LabelText label;
  // label.text is a view into caption, so caption must outlive both DrawLabelText calls.
  label.text = caption;
  label.align = TextAlign::Centre;
  label.centre_vertically = true;
  HFONT font = ControlFont(state.font);
  if (IsWindowEnabled(window)) {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawLabelText(dc, window, font, box, label);
    return;
  }
  // Disabled: the classic etched caption, a light copy under a grey one.
  RECT shifted = box;
  OffsetRect(&shifted, 1, 1);
  SetTextColor(dc, GetSysColor(COLOR_3DHIGHLIGHT));
  DrawLabelText(dc, window, font, shifted, label);
  SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawLabelText(dc, window, font, box, label);
}

void PaintPushButton(HWND window, HDC dc, const ButtonState& state) {
  RECT face{};
  GetClientRect(window, &face);
  FillWithColour(dc, face, COLOR_BTNFACE);
  const bool is_default = ButtonType(window) == BS_DEFPUSHBUTTON;
  if (is_default || state.focused) {
    DrawFrame(dc, face, COLOR_WINDOWFRAME);
    // The frame's pixel comes off before the edge is drawn. A focused 75 by 23 button has its edge
    // start at (1,1) and its caption box run from (3,3) to (72,20).
    InflateRect(&face, -1, -1);
  }
  if (state.pressed) {
    DrawPressedEdge(dc, face);
    // The edge call has already shrunk face, so this shift moves just the caption, one pixel right
    // and down.
    OffsetRect(&face, 1, 1);
  } else {
    DrawRaisedEdge(dc, face);
  }
  DrawCaption(dc, window, state, face);
}

void PaintGroupBox(HWND window, HDC dc, const ButtonState& state) {
  RECT client{};
  GetClientRect(window, &client);
  // This also sets the text colour on dc that the caption is drawn with later.
  HBRUSH background = ParentColours(window, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  FillRect(dc, &client, background);
  HFONT font = ControlFont(state.font);
  TextMeasure measure(window, font);
  const std::string caption = WindowText(window);
  // Half of this puts the frame's top line through the middle of the caption: at height 12 the
  // frame starts at y 6 and the caption fills 0 to 12. The frame stops one pixel short at right
  // and bottom so the shifted highlight still fits.
  const int line_height = measure.line_height();
  // An etched frame: a shadow line with a highlight line just inside and below it.
  RECT frame = {client.left, client.top + line_height / 2, client.right - 1, client.bottom - 1};
  DrawFrame(dc, frame, COLOR_3DSHADOW);
  OffsetRect(&frame, 1, 1);
  DrawFrame(dc, frame, COLOR_3DHIGHLIGHT);
  if (caption.empty()) return;
  const int caption_width = measure.Width(caption);
  const RECT caption_box = {client.left + kGroupCaptionLeft - kGroupCaptionPadding, client.top,
                            client.left + kGroupCaptionLeft + caption_width + kGroupCaptionPadding,
                            client.top + line_height};
  // Wipes the stretch of frame behind the caption with the same brush as the background. A caption
  // 40 wide in a client area starting at 0 clears x from 6 up to 50.
  FillRect(dc, &caption_box, background);
  // Must follow ParentColours, so that grey replaces whatever text colour the parent chose.
  if (!IsWindowEnabled(window)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  FontSelection selected(dc, font);
  SetBkMode(dc, TRANSPARENT);
  DrawTextRun(dc, client.left + kGroupCaptionLeft, client.top, caption);
}

void Paint(HWND window, const ButtonState& state) {
  PaintScope paint(window);
  HDC dc = paint.dc();
  if (!dc) return;
  if (ButtonType(window) == BS_GROUPBOX)
    PaintGroupBox(window, dc, state);
  else
    PaintPushButton(window, dc, state);
}

void SetPressed(HWND window, ButtonState& state, bool pressed) {
  // Mouse moves during a drag call this repeatedly; without the early return each would cause a
  // repaint.
  if (state.pressed == pressed) return;
  state.pressed = pressed;
  InvalidateRect(window, nullptr, TRUE);
}

// The notification is sent, not posted, so the parent's handler runs to its end, and may even
// destroy this button, before Click returns. The mouse and Space paths therefore clear the press
// first and touch no state afterwards.
void Click(HWND window) {
  if (!IsWindowEnabled(window)) return;
  NotifyParentCommand(window, BN_CLICKED);
}

// While the mouse is captured the point can lie outside the window, even at negative coordinates,
// which the signed GET_X_LPARAM and GET_Y_LPARAM keep. PtInRect leaves out the right and bottom
// edges: in a width of 75, x 74 is inside and 75 is not.
bool PointInside(HWND window, LPARAM lparam) {
  RECT client{};
  GetClientRect(window, &client);
  const POINT point = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  return PtInRect(&client, point) != 0;
}

void CancelPress(HWND window, ButtonState& state) {
  state.tracking = false;
  state.key_pressed = false;
  SetPressed(window, state, false);
}

// The parent's answer goes back unchanged, so a child asking for colours gets the brush the outer
// window chose. The parameters still name the child as sender.
LRESULT HandleGroupBox(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (IsParentBoundMessage(message)) {
    HWND parent = GetParent(window);
    return parent ? SendMessageA(parent, message, wparam, lparam) : 0;
  }
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_KEYDOWN:
    case WM_KEYUP:
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

LRESULT HandleButton(HWND window, ButtonState& state, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT common_result = 0;
  if (HandleCommonMessage(window, message, wparam, lparam, state.font, common_result)) return common_result;
  switch (message) {
    case WM_PAINT:
      Paint(window, state);
      return 0;
    case WM_ENABLE:
      if (!wparam) CancelPress(window, state);
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      state.focused = message == WM_SETFOCUS;
      // Once the focus is gone the Space release goes to another window, so a key press must end
      // here. A mouse press depends on the capture instead and is left alone.
      if (!state.focused && state.key_pressed) CancelPress(window, state);
      InvalidateRect(window, nullptr, TRUE);
      if (WindowStyle(window) & BS_NOTIFY) NotifyParentCommand(window, state.focused ? BN_SETFOCUS : BN_KILLFOCUS);
      return 0;
    default:
      break;
  }
  // Font, text, painting, enabling and focus above are common to both kinds; a group box goes no
  // further than this.
  if (ButtonType(window) == BS_GROUPBOX) return HandleGroupBox(window, message, wparam, lparam);
  switch (message) {
    case WM_LBUTTONDOWN:
    // The second press of two quick clicks can arrive as a double click; taking it as a press lets
    // both clicks count.
    case WM_LBUTTONDBLCLK:
      if (!IsWindowEnabled(window)) return 0;
      if (GetFocus() != window) SetFocus(window);
      state.tracking = true;
      SetCapture(window);
      SetPressed(window, state, true);
      return 0;
    case WM_MOUSEMOVE:
      if (state.tracking) SetPressed(window, state, PointInside(window, lparam));
      return 0;
    case WM_LBUTTONUP: {
      if (!state.tracking) return 0;
      // Worked out before CancelPress, which clears pressed. Releasing outside the button ends the
      // press without a click.
      const bool clicked = state.pressed && PointInside(window, lparam);
      CancelPress(window, state);
      // ReleaseCapture sends WM_CAPTURECHANGED back to this handler; tracking is already false by
      // then, so nothing is cancelled twice.
      if (GetCapture() == window) ReleaseCapture();
      if (clicked) Click(window);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture in mid-press, so the press ends without a click.
      if (state.tracking) CancelPress(window, state);
      return 0;
    case WM_KEYDOWN:
      // Space pushes the button in and the click waits for the release. Key repeat changes
      // nothing, as the button is already pressed.
      if (wparam == VK_SPACE && !state.tracking) {
        state.key_pressed = true;
        SetPressed(window, state, true);
      } else if (wparam == VK_RETURN) {
        Click(window);
      } else if (wparam == VK_TAB) {
        FocusNextTabStop(window, KeyHeld(VK_SHIFT));
      }
      return 0;
    case WM_KEYUP:
      // A Space that went down in another window and is released here has no key_pressed, so it
      // does not click.
      if (wparam == VK_SPACE && state.key_pressed) {
        CancelPress(window, state);
        Click(window);
      }
      return 0;
    case BM_CLICK:
      Click(window);
      return 0;
    case BM_GETSTATE:
      return (state.pressed ? BST_PUSHED : 0) | (state.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      // Changes the look alone: no press is begun and the parent is not told.
      SetPressed(window, state, wparam != 0);
      return 0;
    case BM_SETSTYLE: {
      // Swaps the type bits and keeps the rest, such as WS_VISIBLE and WS_TABSTOP: 0x50010000 with
      // BS_DEFPUSHBUTTON (1) becomes 0x50010001.
      const LONG_PTR style = (WindowStyle(window) & ~BS_TYPEMASK) | (static_cast<LONG_PTR>(wparam) & BS_TYPEMASK);
      SetWindowLongPtrA(window, GWL_STYLE, style);
      if (LOWORD(lparam)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_BUTTON | (ButtonType(window) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

LRESULT CALLBACK ButtonWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return States().Dispatch(window, message, wparam, lparam, [&](ButtonState& state) { return HandleButton(window, state, message, wparam, lparam); });
}

}  // namespace controls
