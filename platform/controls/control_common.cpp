/*
 * Carries what controls have in common: reporting events to the parent, asking it for colours,
 * moving the focus, and drawing edges and text. The button and canvas handlers offer a message to
 * HandleCommonMessage first and go on only when it returns false. To paint, they open a
 * PaintScope, fill the background and then draw the text on top. WM_ERASEBKGND is answered without
 * painting, so a control that relies on it must cover its whole client area itself. Nothing is
 * remembered here between calls; fonts and state belong to the callers.
 */
#include "platform/controls/control_common.h"

#include <algorithm>
#include <vector>

namespace controls {

HFONT ControlFont(HFONT chosen) {
  if (chosen) return chosen;
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

LONG_PTR WindowStyle(HWND window) { return GetWindowLongPtrA(window, GWL_STYLE); }
LONG_PTR WindowExStyle(HWND window) { return GetWindowLongPtrA(window, GWL_EXSTYLE); }

bool HasBorder(HWND window) {
  return (WindowStyle(window) & WS_BORDER) != 0 || (WindowExStyle(window) & WS_EX_CLIENTEDGE) != 0;
}

void NotifyParentCommand(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  // WM_COMMAND has room for 16 bits of id, so a larger one is cut; the handle in lparam still
  // tells the controls apart.
  const WORD id = static_cast<WORD>(GetDlgCtrlID(control));
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParent(HWND control, UINT code, NMHDR* header) {
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  header->code = code;
  HWND parent = GetParent(control);
  if (!parent) return 0;
  return SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

HBRUSH ParentColours(HWND control, HDC dc, UINT message, int default_colour) {
  // The defaults go in before the parent is asked, so that colours it sets on dc win.
  SetTextColor(dc, GetSysColor(IsWindowEnabled(control) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  SetBkColor(dc, GetSysColor(default_colour));
  HWND parent = GetParent(control);
  LRESULT answer = 0;
  if (parent) answer = SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  // A parent may answer with something that is not a brush; the type check turns that into the
  // default. The caller must not delete the brush, which belongs to the parent or the system.
  if (answer && GetObjectType(reinterpret_cast<HGDIOBJ>(answer)) == OBJ_BRUSH) return reinterpret_cast<HBRUSH>(answer);
  return GetSysColorBrush(default_colour);
}

bool KeyHeld(int virtual_key) { return (GetKeyState(virtual_key) & 0x8000) != 0; }

namespace {

// Children are linked below their older siblings, so z-order from the top is creation order.
void CollectTabStops(HWND parent, std::vector<HWND>& stops) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // Skips the whole subtree: controls inside a hidden or disabled container are no tab stops
    // either.
    if (!IsWindowVisible(child) || !IsWindowEnabled(child)) continue;
    if (WindowStyle(child) & WS_TABSTOP) stops.push_back(child);
    CollectTabStops(child, stops);
  }
}

}  // namespace

void FocusNextTabStop(HWND from, bool backwards) {
  std::vector<HWND> stops;
  CollectTabStops(GetAncestor(from, GA_ROOT), stops);
  if (stops.empty()) return;
  const auto here = std::find(stops.begin(), stops.end(), from);
  const auto count = static_cast<std::ptrdiff_t>(stops.size());
  // If from is not a tab stop itself, the walk starts at the first stop, or at the last when going
  // backwards.
  std::ptrdiff_t index = here == stops.end() ? (backwards ? count - 1 : 0) : here - stops.begin() + (backwards ? -1 : 1);
  // Adding count keeps the remainder from going negative. With three stops, back from the first
  // gives (-1 + 3) % 3 = 2, and on from the last gives (3 + 3) % 3 = 0.
  index = (index + count) % count;
  HWND target = stops[static_cast<std::size_t>(index)];
  if (target == from) return;
  SetFocus(target);
  if (SendMessageA(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(target, EM_SETSEL, 0, -1);
}

bool IsParentBoundMessage(UINT message) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return true;
    default:
      return false;
  }
}

bool HandleCommonMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, HFONT& font, LRESULT& result) {
  switch (message) {
    case WM_GETFONT:
      result = reinterpret_cast<LRESULT>(font);
      return true;
    case WM_SETFONT:
      // font refers to the control's own state. The handle is stored and never deleted here, so it
      // must stay valid while the control uses it.
      font = reinterpret_cast<HFONT>(wparam);
      if (LOWORD(lparam)) InvalidateRect(window, nullptr, TRUE);
      result = 0;
      return true;
    case WM_SETTEXT:
      // The text has to be stored before the repaint is asked for.
      result = DefWindowProcA(window, message, wparam, lparam);
      InvalidateRect(window, nullptr, TRUE);
      return true;
    case WM_ERASEBKGND:
      result = 1;
      return true;
    default:
      return false;
  }
}

// paint_ is declared before dc_ and so is zeroed before BeginPaint fills it; with the members
// swapped, that zeroing would wipe the result.
PaintScope::PaintScope(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {
  GetClientRect(window, &client_);
}

PaintScope::~PaintScope() {
  if (dc_) EndPaint(window_, &paint_);
}

void FillWithColour(HDC dc, const RECT& rect, int colour_index) { FillRect(dc, &rect, GetSysColorBrush(colour_index)); }

namespace {

// One-pixel lines along the top and left, then the bottom and right, of rect.
void DrawEdgePair(HDC dc, const RECT& rect, int top_left_colour, int bottom_right_colour) {
  const RECT top = {rect.left, rect.top, rect.right - 1, rect.top + 1};
  const RECT left = {rect.left, rect.top, rect.left + 1, rect.bottom - 1};
  const RECT bottom = {rect.left, rect.bottom - 1, rect.right, rect.bottom};
  const RECT right = {rect.right - 1, rect.top, rect.right, rect.bottom};
  FillWithColour(dc, top, top_left_colour);
  FillWithColour(dc, left, top_left_colour);
  FillWithColour(dc, bottom, bottom_right_colour);
  FillWithColour(dc, right, bottom_right_colour);
}

void DrawTwoEdges(HDC dc, RECT& rect, int outer_top_left, int outer_bottom_right, int inner_top_left,
                  int inner_bottom_right) {
  DrawEdgePair(dc, rect, outer_top_left, outer_bottom_right);
  // Each ring takes one pixel per side: 75 by 23 at (0,0) ends as (2,2) to (73,21), which the
  // caller gets back through rect.
  InflateRect(&rect, -1, -1);
  DrawEdgePair(dc, rect, inner_top_left, inner_bottom_right);
  InflateRect(&rect, -1, -1);
}

}  // namespace

void DrawSunkenEdge(HDC dc, RECT& rect) {
  DrawTwoEdges(dc, rect, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
}

void DrawRaisedEdge(HDC dc, RECT& rect) {
  DrawTwoEdges(dc, rect, COLOR_3DHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_3DSHADOW);
}

void DrawPressedEdge(HDC dc, RECT& rect) {
  DrawTwoEdges(dc, rect, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DFACE);
}

void DrawFrame(HDC dc, const RECT& rect, int colour_index) { FrameRect(dc, &rect, GetSysColorBrush(colour_index)); }

TextMeasure::TextMeasure(HWND window, HFONT font)
    : window_(window), dc_(GetDC(window)), previous_font_(dc_ ? SelectObject(dc_, font) : nullptr) {
  TEXTMETRICA metrics{};
  // Without a DC or usable metrics the height stays at its default of 12, so layouts never divide
  // by or step by zero.
  if (dc_ && GetTextMetricsA(dc_, &metrics) && metrics.tmHeight > 0) line_height_ = metrics.tmHeight;
}

TextMeasure::~TextMeasure() {
  if (!dc_) return;
  // The old font must go back in before the DC is released.
  SelectObject(dc_, previous_font_);
  ReleaseDC(window_, dc_);
}

int TextMeasure::Width(std::string_view text) const {
  if (!dc_ || text.empty()) return 0;
  SIZE extent{};
  if (!GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &extent)) return 0;
  return extent.cx;
}

// The bytes are packed into one key: "A" gives 0x41 and the GBK pair B0 A1 gives 0xB0A1. Pass one
// character at a time, as more than four bytes would overflow the key. Cached widths stay right
// because the font is fixed for the object's life.
int TextMeasure::CharWidth(std::string_view character) {
  unsigned key = 0;
  for (unsigned char byte : character) key = (key << 8) | byte;
  auto found = char_widths_.find(key);
  if (found != char_widths_.end()) return found->second;
  const int width = Width(character);
  char_widths_.emplace(key, width);
  return width;
}

// The temporary gives its DC back at the end of this statement.
int FontLineHeight(HWND window, HFONT font) { return TextMeasure(window, font).line_height(); }

void DrawTextRun(HDC dc, int x, int y, std::string_view text) {
  if (text.empty()) return;
  TextOutA(dc, x, y, text.data(), static_cast<int>(text.size()));
}

}  // namespace controls
