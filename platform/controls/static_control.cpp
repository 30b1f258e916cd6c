// "Static": a label.
#include <string>

#include "platform/controls/control_common.h"
#include "platform/controls/control_procs.h"
#include "platform/controls/text_layout.h"

namespace controls {

namespace {

struct StaticState {
  HFONT font = nullptr;
};

StateMap<StaticState>& States() {
  // never destroyed: releases at exit (a library's exit(), static destructors) still find it
  static auto* states = new StateMap<StaticState>;
  return *states;
}

LabelText LabelFromStyle(LONG_PTR style, std::string_view text) {
  LabelText label;
  label.text = text;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER:
      label.align = TextAlign::Centre;
      label.wrap = true;
      break;
    case SS_RIGHT:
      label.align = TextAlign::Right;
      label.wrap = true;
      break;
    // These two types keep the alignment and wrapping a new LabelText starts with.
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
      break;
    // Types not listed above, SS_LEFT among them, wrap and keep the starting alignment.
    default:
      label.wrap = true;
      break;
  }
  label.centre_vertically = (style & SS_CENTERIMAGE) != 0;
  return label;
}

void PaintStatic(HWND window, const StaticState& state) {
  PaintScope paint(window);
  HDC dc = paint.dc();
  if (!dc) return;
  const RECT& client = paint.client();
  HBRUSH background = ParentColours(window, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  FillRect(dc, &client, background);
  // This follows ParentColours so that grey wins over a text colour the parent picked while
  // answering WM_CTLCOLORSTATIC.
  if (!IsWindowEnabled(window)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  // Held in a local because LabelFromStyle takes only a view, and the characters must last until
  // drawing ends.
  const std::string text = WindowText(window);
  DrawLabelText(dc, window, ControlFont(state.font), client, LabelFromStyle(WindowStyle(window), text));
}

// Without SS_NOTIFY the parent hears nothing of clicks or of enabling and disabling.
bool Notifies(HWND window) { return (WindowStyle(window) & SS_NOTIFY) != 0; }

}  // namespace

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  if (length <= 0) return {};
  // The extra byte holds the terminator GetWindowTextA writes; the resize below drops it. For "OK"
  // the buffer is 3 bytes and the result 2.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = GetWindowTextA(window, text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

void DrawLabelText(HDC dc, HWND window, HFONT font, const RECT& box, const LabelText& label) {
  FontSelection selected(dc, font);
  // The same font is selected for drawing and given to the measurer, so that line breaks and
  // alignment match what is drawn.
  TextMeasure measure(window, font);
  const int box_width = box.right - box.left;
  const auto char_width = [&measure](std::string_view character) { return measure.CharWidth(character); };
  const auto lines = LayoutLines(label.text, box_width, label.wrap, LineBreaks::AnyNewline, char_width);
  const int line_height = measure.line_height();
  int y = box.top;
  // Two lines of 15 in a box 40 high start 5 down. When the lines are taller than the box the
  // offset is negative, and the block overhangs top and bottom alike.
  if (label.centre_vertically) y += (box.bottom - box.top - line_height * static_cast<int>(lines.size())) / 2;
  SetBkMode(dc, TRANSPARENT);
  for (const TextLine& line : lines) {
    // Only lines starting at or below the bottom are dropped; one that straddles it is still
    // drawn.
    if (y >= box.bottom) break;
    const std::string_view shown = label.text.substr(line.begin, line.end - line.begin);
    int x = box.left;
    if (label.align != TextAlign::Left) {
      // A line of 60 in a box of 100 leaves 40, so it starts at 20 when centred and at 40 when
      // right-aligned. For an unwrapped line wider than the box the slack is negative and the text
      // starts left of it.
      const int slack = box_width - measure.Width(shown);
      x += label.align == TextAlign::Centre ? slack / 2 : slack;
    }
    DrawTextRun(dc, x, y, shown);
    y += line_height;
  }
}

namespace {

LRESULT HandleStatic(HWND window, StaticState* state, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT common_result = 0;
  // The shared handler goes first, and a message it takes never reaches the switch.
  if (HandleCommonMessage(window, message, wparam, lparam, state->font, common_result)) return common_result;
  switch (message) {
    case WM_PAINT:
      PaintStatic(window, *state);
      return 0;
    case WM_ENABLE:
      // The text colour depends on the enabled state, so the label has to be painted again.
      InvalidateRect(window, nullptr, TRUE);
      if (Notifies(window)) NotifyParentCommand(window, wparam ? STN_ENABLE : STN_DISABLE);
      return 0;
    case WM_LBUTTONDOWN:
      if (Notifies(window)) NotifyParentCommand(window, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Notifies(window)) NotifyParentCommand(window, STN_DBLCLK);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return States().Dispatch(window, message, wparam, lparam, [&](StaticState& state) { return HandleStatic(window, &state, message, wparam, lparam); });
}

}  // namespace controls
