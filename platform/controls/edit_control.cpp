// "Edit": single- and multi-line text input in GBK bytes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/clipboard.h"
#include "platform/controls/control_common.h"
#include "platform/controls/control_procs.h"
#include "platform/controls/edit_buffer.h"
#include "platform/controls/scroll_bar.h"
#include "platform/controls/text_layout.h"

namespace controls {

namespace {

constexpr int kTextMargin = 2;
constexpr int kWheelLines = 3;

// Trail bytes start at 0x40, so a control character, space or digit is never the second half of a
// character. Type relies on this to tell a finished pair from a stray lead byte.
bool IsGbkTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

// One edit box. Handle routes each message; changes go into buffer_, and then TextChanged or
// SelectionChanged scrolls to the caret and asks for a repaint. lines_ holds byte offsets into the
// buffer's text, so code that changes the text must mark the layout dirty, and code that reads
// lines_ must call EnsureLayout first.
class EditControl {
 public:
  explicit EditControl(HWND window) : window_(window) {}

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  LONG_PTR style() const { return WindowStyle(window_); }
  bool multiline() const { return (style() & ES_MULTILINE) != 0; }
  bool read_only() const { return (style() & ES_READONLY) != 0; }
  bool wraps() const { return multiline() && (style() & ES_AUTOHSCROLL) == 0; }
  bool has_scroll_bar() const { return multiline() && (style() & WS_VSCROLL) != 0; }

  RECT InsideBorder() const;
  RECT TextRect() const;
  int VisibleLines() const;
  void Relayout();
  void EnsureLayout() {
    if (layout_dirty_) Relayout();
  }
  void SyncScrollBar();
  void ScrollToCaret();
  void SetFirstLine(int line);

  std::size_t PositionAt(POINT point);
  int CaretX(std::size_t line_index, std::size_t pos);
  POINT ClientPointOf(LPARAM lparam) const { return {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}; }

  void TextChanged();
  void SelectionChanged();
  void Type(unsigned character);
  void InsertTyped(std::string_view bytes);
  void KeyDown(WPARAM key);
  void MoveVertically(int lines, bool extend);
  void SelectWordAt(std::size_t pos);
  void Copy();
  void Cut();
  void Paste();

  void MouseDown(LPARAM lparam);
  void MouseMove(LPARAM lparam);
  void MouseUp();

  void Paint();
  void PaintLine(HDC dc, TextMeasure& measure, const TextLine& line, int y, const RECT& text_rect);

  HWND window_;
  EditBuffer buffer_;
  HFONT font_ = nullptr;
  // Must hold at least one line, even for empty text: the code indexes it with the caret's line
  // without checking for an empty vector.
  std::vector<TextLine> lines_{TextLine{}};
  bool layout_dirty_ = true;
  int line_height_ = 12;
  int first_line_ = 0;
  // Pixels of text hidden beyond the left edge; stays 0 while lines wrap.
  int scroll_x_ = 0;
  // Measured from the start of the line's text, not from the window edge; -1 makes the next
  // vertical move measure the caret afresh.
  int wanted_x_ = -1;  // kept across up/down moves
  bool focused_ = false;
  bool modified_ = false;
  bool selecting_ = false;
  // First byte of a two-byte character whose second byte has not arrived yet, or 0.
  unsigned char pending_lead_ = 0;
  VScrollBar scroll_bar_;
};

// The control draws its border inside its own client area, so the widths here must match what
// Paint draws: two pixels for the sunken edge, one for the plain frame. The sunken edge wins when
// both styles are set.
RECT EditControl::InsideBorder() const {
  RECT rect{};
  GetClientRect(window_, &rect);
  if (WindowExStyle(window_) & WS_EX_CLIENTEDGE)
    InflateRect(&rect, -2, -2);
  else if (style() & WS_BORDER)
    InflateRect(&rect, -1, -1);
  return rect;
}

RECT EditControl::TextRect() const {
  RECT rect = InsideBorder();
  if (has_scroll_bar()) rect.right -= VScrollBar::Width();
  rect.left += kTextMargin;
  rect.right -= kTextMargin;
  rect.top += 1;
  if (rect.right < rect.left) rect.right = rect.left;
  if (rect.bottom < rect.top) rect.bottom = rect.top;
  return rect;
}

// Counts whole lines only: 45 pixels at 12 per line give 3. The result is at least 1, so paging
// and scrolling still move in a very low box.
int EditControl::VisibleLines() const {
  const RECT text = TextRect();
  return std::max(1, (text.bottom - text.top) / std::max(1, line_height_));
}

void EditControl::Relayout() {
  layout_dirty_ = false;
  TextMeasure measure(window_, ControlFont(font_));
  // Has to be set before SetFirstLine below, which works out the visible lines from it.
  line_height_ = measure.line_height();
  const std::string& text = buffer_.text();
  if (!multiline()) {
    // A single-line box is one line over the whole text, whatever line breaks it contains. Line
    // offsets are 32-bit, hence the cap.
    lines_ = {TextLine{0, static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX))}};
  } else {
    const RECT text_rect = TextRect();
    const auto char_width = [&measure](std::string_view character) { return measure.CharWidth(character); };
    lines_ = LayoutLines(text, text_rect.right - text_rect.left, wraps(), LineBreaks::CrLfOnly, char_width);
  }
  // The new layout may have fewer lines, so the old first line is clamped again; this also
  // refreshes the scroll bar's range.
  SetFirstLine(first_line_);
}

void EditControl::SyncScrollBar() {
  if (!has_scroll_bar()) return;
  const RECT inside = InsideBorder();
  scroll_bar_.SetRect({inside.right - VScrollBar::Width(), inside.top, inside.right, inside.bottom});
  scroll_bar_.SetRange(static_cast<int>(lines_.size()), VisibleLines());
  scroll_bar_.SetPosition(first_line_);
}

// Every change of first_line_ that depends on the layout goes through here, which keeps the scroll
// bar in step. With 10 lines and 3 visible the range is 0 to 7, so the last page stays full.
// Repainting is left to the caller.
void EditControl::SetFirstLine(int line) {
  const int last_first = std::max(0, static_cast<int>(lines_.size()) - VisibleLines());
  first_line_ = std::clamp(line, 0, last_first);
  SyncScrollBar();
}

// Pixels from the start of the line's text to pos, with horizontal scrolling left out. The caller
// must have an up-to-date layout. A pos outside the line, such as one within its line break, is
// measured as the nearest end of the line.
int EditControl::CaretX(std::size_t line_index, std::size_t pos) {
  const TextLine& line = lines_[line_index];
  TextMeasure measure(window_, ControlFont(font_));
  const std::size_t end = std::clamp<std::size_t>(pos, line.begin, line.end);
  return measure.Width(std::string_view(buffer_.text()).substr(line.begin, end - line.begin));
}

void EditControl::ScrollToCaret() {
  EnsureLayout();
  const int caret_line = static_cast<int>(LineOfPosition(lines_, buffer_.caret()));
  if (caret_line < first_line_) SetFirstLine(caret_line);
  if (caret_line >= first_line_ + VisibleLines()) SetFirstLine(caret_line - VisibleLines() + 1);
  if (wraps()) {
    scroll_x_ = 0;
    return;
  }
  const RECT text = TextRect();
  const int width = text.right - text.left;
  const int x = CaretX(static_cast<std::size_t>(caret_line), buffer_.caret());
  // Scrolling goes a third of the width further than needed, so typing at the edge does not scroll
  // on every character. With width 90 and scroll 0, a caret at x 100 sets the scroll to 40 and
  // appears at 60; moving back to x 20 sets it to 0.
  if (x < scroll_x_) scroll_x_ = std::max(0, x - width / 3);
  if (x >= scroll_x_ + width) scroll_x_ = x - width + width / 3;
}

// Turns a client point into the nearest character boundary. Points outside the text are allowed:
// they clamp to the existing lines and to the ends of the line, which lets a drag go on outside
// the box.
std::size_t EditControl::PositionAt(POINT point) {
  EnsureLayout();
  const RECT text = TextRect();
  // Division rounds toward zero, so a point a few pixels above the text would count as row 0. The
  // explicit -1 picks the line above the first visible one, and a drag past the top then scrolls
  // up.
  const int row = point.y < text.top ? -1 : (point.y - text.top) / std::max(1, line_height_);
  const int line_index = std::clamp(first_line_ + row, 0, static_cast<int>(lines_.size()) - 1);
  const TextLine& line = lines_[static_cast<std::size_t>(line_index)];
  const int target_x = point.x - text.left + scroll_x_;
  TextMeasure measure(window_, ControlFont(font_));
  const std::string_view all(buffer_.text());
  std::size_t best = line.begin;
  int left_x = 0;
  for (std::size_t pos = line.begin; pos < line.end;) {
    const std::size_t next = NextCharStart(all, pos);
    const int right_x = left_x + measure.CharWidth(all.substr(pos, next - pos));
    // The middle of a character decides the side: for one spanning x 10 to 16, a click at 12 lands
    // before it and a click at 13 after it.
    if (target_x < (left_x + right_x) / 2) return pos;
    best = next;
    left_x = right_x;
    pos = next;
  }
  return std::min<std::size_t>(best, line.end);
}

// The one way out after a change of the text. The layout is marked dirty before ScrollToCaret,
// which rebuilds it, and the parent is told last, so its handler finds the new text and lines.
// WM_SETTEXT comes through here too: a parent that sets the text while handling EN_CHANGE
// re-enters this method.
void EditControl::TextChanged() {
  modified_ = true;
  layout_dirty_ = true;
  wanted_x_ = -1;
  ScrollToCaret();
  InvalidateRect(window_, nullptr, TRUE);
  NotifyParentCommand(window_, EN_UPDATE);
  NotifyParentCommand(window_, EN_CHANGE);
}

void EditControl::SelectionChanged() {
  ScrollToCaret();
  InvalidateRect(window_, nullptr, TRUE);
}

// Shared by typing and pasting. When only part fits, the parent gets the change notifications
// first and EN_MAXTEXT after them; when nothing fits, only EN_MAXTEXT.
void EditControl::InsertTyped(std::string_view bytes) {
  const EditBuffer::Fit fit = buffer_.ReplaceSelection(bytes);
  if (fit != EditBuffer::Fit::None) TextChanged();
  if (fit == EditBuffer::Fit::All) return;
  MessageBeep(0);
  NotifyParentCommand(window_, EN_MAXTEXT);
}

void EditControl::Type(unsigned character) {
  // A whole two-byte character in one message, lead byte high: 0xB0A1 becomes the bytes B0 A1. It
  // replaces any lead byte still waiting.
  if (character > 0xFF) {
    const char pair[2] = {static_cast<char>(HIBYTE(character)), static_cast<char>(LOBYTE(character))};
    pending_lead_ = 0;
    if (!read_only()) InsertTyped(std::string_view(pair, 2));
    return;
  }
  const auto byte = static_cast<unsigned char>(character);
  // The second of two one-byte messages. The pair goes in as one unit, so the limit cannot split
  // it. If the byte cannot be a trail byte, the waiting lead byte is dropped and this byte is
  // handled as an ordinary character.
  if (pending_lead_) {
    const char pair[2] = {static_cast<char>(pending_lead_), static_cast<char>(byte)};
    pending_lead_ = 0;
    if (IsGbkTrailByte(byte)) {
      if (!read_only()) InsertTyped(std::string_view(pair, 2));
      return;
    }
  }
  // These come before the read-only test so that selecting and copying still work in a read-only
  // box; Paste and Cut test for it themselves.
  switch (byte) {
    case 0x01:  // Ctrl+A
      buffer_.SelectAll();
      SelectionChanged();
      return;
    case 0x03:  // Ctrl+C
      return Copy();
    case 0x16:  // Ctrl+V
      return Paste();
    case 0x18:  // Ctrl+X
      return Cut();
    default:
      break;
  }
  if (read_only()) return;
  if (IsGbkLeadByte(byte)) {
    pending_lead_ = byte;
    return;
  }
  if (byte == '\b') {
    if (buffer_.DeleteBackward()) TextChanged();
    return;
  }
  // Enter is stored as the CR LF pair because the layout is asked to break lines at CR LF only.
  if (byte == '\r' || byte == '\n') {
    if (multiline()) InsertTyped("\r\n");
    return;
  }
  // Drops the remaining control characters, among them Tab and Escape; Tab acts in KeyDown, where
  // it moves the focus.
  if (byte < 0x20 || byte == 0x7F) return;
  if ((style() & ES_NUMBER) && (byte < '0' || byte > '9')) {
    MessageBeep(0);
    return;
  }
  const char single = static_cast<char>(byte);
  InsertTyped(std::string_view(&single, 1));
}

void EditControl::Copy() {
  if (buffer_.has_selection()) SetClipboardGbk(buffer_.SelectedText());
}

void EditControl::Cut() {
  if (read_only() || !buffer_.has_selection()) return;
  Copy();
  // An empty insertion only removes the selection. It succeeds even when the text is over the
  // limit, so the result needs no check.
  buffer_.ReplaceSelection({});
  TextChanged();
}

void EditControl::Paste() {
  if (read_only()) return;
  std::string text = ClipboardGbk();
  // A single-line box takes the text up to the first line break: "ab\r\ncd" pastes "ab". If the
  // clipboard starts with a break nothing is left, and the selection stays as it was.
  if (!multiline()) text = text.substr(0, text.find_first_of("\r\n"));
  if (text.empty()) return;
  InsertTyped(text);
}

void EditControl::MoveVertically(int lines, bool extend) {
  EnsureLayout();
  const std::size_t caret_line = LineOfPosition(lines_, buffer_.caret());
  if (wanted_x_ < 0) wanted_x_ = CaretX(caret_line, buffer_.caret());
  const int target_line = std::clamp(static_cast<int>(caret_line) + lines, 0, static_cast<int>(lines_.size()) - 1);
  const RECT text = TextRect();
  // PositionAt adds scroll_x_ back, so it is taken off here.
  const POINT point = {text.left + wanted_x_ - scroll_x_,
                       text.top + (target_line - first_line_) * line_height_ + line_height_ / 2};
  const int keep_x = wanted_x_;
  if (target_line < first_line_ || target_line >= first_line_ + VisibleLines()) {
    // Scrolling changes first_line_, so the point's y has to be worked out again afterwards.
    SetFirstLine(target_line < first_line_ ? target_line : target_line - VisibleLines() + 1);
    const POINT moved = {point.x, text.top + (target_line - first_line_) * line_height_ + line_height_ / 2};
    buffer_.MoveCaret(PositionAt(moved), extend);
  } else {
    buffer_.MoveCaret(PositionAt(point), extend);
  }
  SelectionChanged();
  wanted_x_ = keep_x;
}

void EditControl::KeyDown(WPARAM key) {
  const bool shift = KeyHeld(VK_SHIFT);
  const bool control = KeyHeld(VK_CONTROL);
  EnsureLayout();
  // A view into the buffer's own string: it must not be read after the text has changed.
  const std::string_view text(buffer_.text());
  const std::size_t caret_line = LineOfPosition(lines_, buffer_.caret());
  const auto move_to = [&](std::size_t pos) {
    buffer_.MoveCaret(pos, shift);
    wanted_x_ = -1;
    SelectionChanged();
  };
  switch (key) {
    case VK_LEFT:
      // Without Shift, an arrow key first collapses the selection to its edge: with bytes 3 to 7
      // selected, Left goes to 3 and Right to 7.
      if (buffer_.has_selection() && !shift) return move_to(buffer_.selection_begin());
      return move_to(PreviousCharStart(text, buffer_.caret()));
    case VK_RIGHT:
      if (buffer_.has_selection() && !shift) return move_to(buffer_.selection_end());
      return move_to(NextCharStart(text, buffer_.caret()));
    case VK_HOME:
      return move_to(control ? 0 : lines_[caret_line].begin);
    case VK_END:
      return move_to(control ? text.size() : lines_[caret_line].end);
    case VK_UP:
      if (multiline()) MoveVertically(-1, shift);
      return;
    case VK_DOWN:
      if (multiline()) MoveVertically(1, shift);
      return;
    case VK_PRIOR:
      if (multiline()) MoveVertically(-VisibleLines(), shift);
      return;
    case VK_NEXT:
      if (multiline()) MoveVertically(VisibleLines(), shift);
      return;
    case VK_DELETE:
      if (!read_only() && buffer_.DeleteForward()) TextChanged();
      return;
    case VK_TAB:
      FocusNextTabStop(window_, shift);
      return;
    case 'A':
      if (control) {
        buffer_.SelectAll();
        SelectionChanged();
      }
      return;
    default:
      return;
  }
}

// Selects the run around pos that is bounded by spaces and line breaks: in "foo bar", position 5
// gives 4 to 7. Looking at single bytes works because no GBK trail byte equals one of these
// separators. The anchor goes to the start and the caret to the end.
void EditControl::SelectWordAt(std::size_t pos) {
  const std::string_view text(buffer_.text());
  const auto is_word_byte = [&](std::size_t at) { return text[at] != ' ' && text[at] != '\r' && text[at] != '\n'; };
  std::size_t begin = pos;
  while (begin > 0 && is_word_byte(begin - 1)) --begin;
  std::size_t end = pos;
  while (end < text.size() && is_word_byte(end)) ++end;
  buffer_.MoveCaret(SnapToCharStart(text, begin), false);
  buffer_.MoveCaret(end, true);
  SelectionChanged();
}

void EditControl::MouseDown(LPARAM lparam) {
  // Focus comes first, so that WM_SETFOCUS has been handled before the caret moves and the
  // selection is drawn as focused.
  if (GetFocus() != window_) SetFocus(window_);
  const POINT point = ClientPointOf(lparam);
  EnsureLayout();
  // The scroll bar is tested before the text, so a press on it neither moves the caret nor starts
  // a selection.
  if (has_scroll_bar() && scroll_bar_.Contains(point)) {
    if (scroll_bar_.MouseDown(window_, point)) SetFirstLine(scroll_bar_.position());
    InvalidateRect(window_, nullptr, TRUE);
    return;
  }
  buffer_.MoveCaret(PositionAt(point), KeyHeld(VK_SHIFT));
  wanted_x_ = -1;
  selecting_ = true;
  // Capture keeps the mouse moves coming when the drag leaves the window; MouseUp or
  // WM_CAPTURECHANGED ends it.
  SetCapture(window_);
  SelectionChanged();
}

void EditControl::MouseMove(LPARAM lparam) {
  const POINT point = ClientPointOf(lparam);
  if (scroll_bar_.dragging()) {
    if (scroll_bar_.MouseMove(point)) {
      SetFirstLine(scroll_bar_.position());
      InvalidateRect(window_, nullptr, TRUE);
    }
    return;
  }
  if (!selecting_) return;
  buffer_.MoveCaret(PositionAt(point), true);
  SelectionChanged();
}

void EditControl::MouseUp() {
  if (scroll_bar_.active()) return scroll_bar_.MouseUp(window_);
  // Capture is released only if this window still holds it, so that another window's capture is
  // not taken away.
  if (selecting_ && GetCapture() == window_) ReleaseCapture();
  selecting_ = false;
}

void EditControl::PaintLine(HDC dc, TextMeasure& measure, const TextLine& line, int y, const RECT& text_rect) {
  const std::string_view text(buffer_.text());
  const bool show_selection = focused_ || (style() & ES_NOHIDESEL);
  const std::size_t select_begin = std::clamp<std::size_t>(buffer_.selection_begin(), line.begin, line.end);
  const std::size_t select_end = std::clamp<std::size_t>(buffer_.selection_end(), line.begin, line.end);
  const int x0 = text_rect.left - scroll_x_;
  const auto part = [&](std::size_t from, std::size_t to) { return text.substr(from, to - from); };
  if (!show_selection || select_begin == select_end) {
    DrawTextRun(dc, x0, y, part(line.begin, line.end));
    return;
  }
  const int select_x = x0 + measure.Width(part(line.begin, select_begin));
  const int select_right = select_x + measure.Width(part(select_begin, select_end));
  DrawTextRun(dc, x0, y, part(line.begin, select_begin));
  const RECT highlight = {select_x, y, select_right, y + line_height_};
  FillWithColour(dc, highlight, COLOR_HIGHLIGHT);
  const COLORREF normal = GetTextColor(dc);
  SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  DrawTextRun(dc, select_x, y, part(select_begin, select_end));
  SetTextColor(dc, normal);
  DrawTextRun(dc, select_right, y, part(select_end, line.end));
}

void EditControl::Paint() {
  // Comes before any drawing, since the visible lines and the scroll bar's place depend on the
  // layout.
  EnsureLayout();
  PaintScope paint(window_);
  HDC dc = paint.dc();
  if (!dc) return;
  const RECT& client = paint.client();
  // An input box is white; a box without a border, a read-only or a disabled one shows
  // the face colour, so it asks as a static control does.
  const bool input_box = HasBorder(window_) && !read_only() && IsWindowEnabled(window_);
  HBRUSH background = input_box ? ParentColours(window_, dc, WM_CTLCOLOREDIT, COLOR_WINDOW)
                                : ParentColours(window_, dc, WM_CTLCOLORSTATIC, HasBorder(window_) ? COLOR_WINDOW : COLOR_BTNFACE);
  FillRect(dc, &client, background);
  RECT border = client;
  if (WindowExStyle(window_) & WS_EX_CLIENTEDGE)
    DrawSunkenEdge(dc, border);
  else if (style() & WS_BORDER)
    DrawFrame(dc, border, COLOR_WINDOWFRAME);
  // Set after the parent was asked for its colours, so grey wins over the parent's text colour in
  // a disabled box.
  if (!IsWindowEnabled(window_)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));

  const RECT text_rect = TextRect();
  const int saved = SaveDC(dc);
  // Keeps scrolled text off the border and the scroll bar. The side margins stay inside the clip,
  // so a caret at the end of a full line can still be seen.
  IntersectClipRect(dc, text_rect.left - kTextMargin, text_rect.top, text_rect.right + kTextMargin, text_rect.bottom);
  SetBkMode(dc, TRANSPARENT);
  HFONT font = ControlFont(font_);
  FontSelection selected(dc, font);
  TextMeasure measure(window_, font);
  // One line more than fits whole, so that a cut-off line shows at the bottom: 45 pixels at 12 per
  // line draw a fourth line, 9 pixels of it visible.
  const int last = std::min(static_cast<int>(lines_.size()), first_line_ + VisibleLines() + 1);
  for (int index = first_line_; index < last; ++index) {
    const int y = text_rect.top + (index - first_line_) * line_height_;
    PaintLine(dc, measure, lines_[static_cast<std::size_t>(index)], y, text_rect);
  }
  // The caret is a one-pixel bar painted with the text, so each caret move needs a repaint. When
  // the wheel has scrolled it out of view, the clip hides it.
  if (focused_) {
    const std::size_t caret_line = LineOfPosition(lines_, buffer_.caret());
    const int row = static_cast<int>(caret_line) - first_line_;
    const int x = text_rect.left - scroll_x_ + CaretX(caret_line, buffer_.caret());
    const int y = text_rect.top + row * line_height_;
    const RECT caret = {x, y, x + 1, y + line_height_};
    FillWithColour(dc, caret, COLOR_WINDOWTEXT);
  }
  RestoreDC(dc, saved);
  // After RestoreDC, because the clip for the text leaves the scroll bar out.
  if (has_scroll_bar()) scroll_bar_.Paint(dc);
}

LRESULT EditControl::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
      // The window name may be a resource number instead of a pointer, which must not be read as
      // text. The layout starts out dirty, so the buffer can be filled directly, without notifying
      // the parent.
      if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName)) buffer_.SetText(create->lpszName);
      return DefWindowProcA(window_, message, wparam, lparam);
    }
    case WM_SETTEXT:
      // The buffer alone holds the text (WM_GETTEXT reads it there): a long text is not kept twice.
      buffer_.SetText(lparam ? reinterpret_cast<const char*>(lparam) : "");
      pending_lead_ = 0;
      first_line_ = 0;
      scroll_x_ = 0;
      TextChanged();
      // TextChanged sets the flag, so it is cleared afterwards: text set by the program does not
      // count as an edit.
      modified_ = false;
      return TRUE;
    case WM_GETTEXT: {
      if (wparam == 0 || !lparam) return 0;
      // wparam counts the closing zero: a 5-byte buffer gets at most 4 bytes of text, and the
      // result leaves the zero out.
      const std::size_t count = std::min<std::size_t>(wparam - 1, buffer_.text().size());
      char* out = reinterpret_cast<char*>(lparam);
      std::memcpy(out, buffer_.text().data(), count);
      out[count] = '\0';
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(buffer_.text().size());
    case WM_SETFONT:
      // The handle is only borrowed and is not deleted here; null means the default font.
      font_ = reinterpret_cast<HFONT>(wparam);
      layout_dirty_ = true;
      if (LOWORD(lparam)) InvalidateRect(window_, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
    case WM_STYLECHANGED:
      // The width or the wrapping may have changed, so the lines are laid out again on next use.
      layout_dirty_ = true;
      InvalidateRect(window_, nullptr, TRUE);
      return DefWindowProcA(window_, message, wparam, lparam);
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so erasing first would only add flicker.
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SETFOCUS:
      focused_ = true;
      InvalidateRect(window_, nullptr, TRUE);
      NotifyParentCommand(window_, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      // A lead byte must not pair up with whatever is typed after the focus returns.
      pending_lead_ = 0;
      InvalidateRect(window_, nullptr, TRUE);
      NotifyParentCommand(window_, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      InvalidateRect(window_, nullptr, TRUE);
      return 0;
    case WM_CHAR:
    case WM_IME_CHAR:
      Type(static_cast<unsigned>(wparam));
      return 0;
    case WM_KEYDOWN:
      KeyDown(wparam);
      return 0;
    case WM_LBUTTONDOWN:
      MouseDown(lparam);
      return 0;
    case WM_LBUTTONDBLCLK:
      SelectWordAt(PositionAt(ClientPointOf(lparam)));
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(lparam);
      return 0;
    case WM_LBUTTONUP:
      MouseUp();
      return 0;
    case WM_CAPTURECHANGED:
      selecting_ = false;
      scroll_bar_.Cancel(window_);
      return 0;
    case WM_TIMER:
      if (scroll_bar_.Timer(window_, wparam)) {
        SetFirstLine(scroll_bar_.position());
        InvalidateRect(window_, nullptr, TRUE);
      }
      return 0;
    case WM_MOUSEWHEEL:
      if (!multiline()) return DefWindowProcA(window_, message, wparam, lparam);
      EnsureLayout();
      // Multiplying before dividing keeps small wheel steps: a delta of 120 scrolls 3 lines up, 40
      // scrolls one. Only the view moves; the caret stays where it is.
      SetFirstLine(first_line_ - GET_WHEEL_DELTA_WPARAM(wparam) * kWheelLines / WHEEL_DELTA);
      InvalidateRect(window_, nullptr, TRUE);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT) {
        SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
        return TRUE;
      }
      return DefWindowProcA(window_, message, wparam, lparam);
    case WM_COPY:
      Copy();
      return 0;
    case WM_CUT:
      Cut();
      return 0;
    case WM_PASTE:
      Paste();
      return 0;
    case WM_CLEAR:
      if (!read_only() && buffer_.has_selection()) {
        buffer_.ReplaceSelection({});
        TextChanged();
      }
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (multiline() ? DLGC_WANTALLKEYS : 0);

    case EM_GETSEL: {
      const auto begin = static_cast<DWORD>(buffer_.selection_begin());
      const auto end = static_cast<DWORD>(buffer_.selection_end());
      if (wparam) *reinterpret_cast<DWORD*>(wparam) = begin;
      if (lparam) *reinterpret_cast<DWORD*>(lparam) = end;
      // The result holds 16 bits for each position; for longer texts the caller needs the two
      // pointers.
      return MAKELRESULT(begin, end);
    }
    case EM_SETSEL:
      // The casts to int turn a -1 passed as 0xFFFFFFFF back into a negative number, which
      // SetSelection treats specially; 0 and -1 select everything.
      buffer_.SetSelection(static_cast<int>(wparam), static_cast<int>(lparam));
      SelectionChanged();
      return 0;
    case EM_REPLACESEL: {
      const char* insert = lparam ? reinterpret_cast<const char*>(lparam) : "";
      // The limit applies here as well, but without the beep and EN_MAXTEXT that typing gives.
      buffer_.ReplaceSelection(insert);
      TextChanged();
      return 0;
    }
    case EM_LIMITTEXT:
      buffer_.SetLimit(wparam);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(buffer_.limit());
    case EM_SETREADONLY: {
      const LONG_PTR new_style = wparam ? (style() | ES_READONLY) : (style() & ~static_cast<LONG_PTR>(ES_READONLY));
      // The window style is the only record of the read-only state; read_only() looks it up each
      // time.
      SetWindowLongPtrA(window_, GWL_STYLE, new_style);
      InvalidateRect(window_, nullptr, TRUE);
      return TRUE;
    }
    case EM_GETMODIFY:
      return modified_;
    case EM_SETMODIFY:
      modified_ = wparam != 0;
      return 0;
    case EM_SCROLLCARET:
      ScrollToCaret();
      InvalidateRect(window_, nullptr, TRUE);
      return TRUE;
    case EM_GETLINECOUNT:
      EnsureLayout();
      return static_cast<LRESULT>(lines_.size());
    case EM_GETFIRSTVISIBLELINE:
      EnsureLayout();
      return first_line_;
    case EM_LINEFROMCHAR: {
      EnsureLayout();
      const auto pos = static_cast<int>(wparam) < 0 ? buffer_.caret() : static_cast<std::size_t>(wparam);
      return static_cast<LRESULT>(LineOfPosition(lines_, pos));
    }
    case EM_LINEINDEX: {
      EnsureLayout();
      const int line = static_cast<int>(wparam);
      const std::size_t index = line < 0 ? LineOfPosition(lines_, buffer_.caret()) : static_cast<std::size_t>(line);
      return index < lines_.size() ? static_cast<LRESULT>(lines_[index].begin) : -1;
    }
    case EM_LINELENGTH: {
      EnsureLayout();
      // The parameter is a byte position inside the line, not a line number; a negative one means
      // the caret's line.
      const auto pos = static_cast<int>(wparam) < 0 ? buffer_.caret() : static_cast<std::size_t>(wparam);
      const TextLine& line = lines_[LineOfPosition(lines_, pos)];
      return static_cast<LRESULT>(line.end - line.begin);
    }
    default:
      return DefWindowProcA(window_, message, wparam, lparam);
  }
}

}  // namespace

LRESULT CALLBACK EditWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // never destroyed: releases at exit (a library's exit(), static destructors) still find it
  static auto& edits = *new StateMap<EditControl>;
  // The state is made on the window's first message, so WM_NCCREATE already has a buffer to fill.
  // WM_NCDESTROY is dealt with by Dispatch and does not reach Handle.
  return edits.Dispatch(window, message, wparam, lparam, [&](EditControl& edit) { return edit.Handle(message, wparam, lparam); });
}

}  // namespace controls
