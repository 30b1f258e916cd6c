// The report-view list's geometry, painting and mouse and keyboard input.
#include <algorithm>

#include "platform/controls/control_common.h"
#include "platform/controls/list_view.h"

namespace controls {

namespace {

// Computes the list's layout, draws it and turns mouse and keyboard input into scrolling,
// resizing, selection and notifications. Layout is nested: the border insets the client area, the
// header takes the top of what is left, and the rows get the rest less a scroll bar. Painting and
// hit-testing both derive positions from these same functions, so what is drawn and what is
// clicked agree. The first shown row, top_row_, ties them together and changes through SetTopRow,
// which clamps it and updates the scroll bar. A mouse press records what it hit, and the moves and
// release that follow act on that record.
constexpr int kCellPadding = 6;
constexpr int kHeaderExtra = 6;
constexpr int kRowExtra = 4;
// Applied on both sides of a divider with the ends included, so an edge at x = 50 is caught from
// 47 to 53.
constexpr int kDividerReach = 3;

}  // namespace

void ListView::UpdateMetrics() {
  // The height must be stored before Changed runs, because the page size and the last valid top
  // row are worked out from it.
  line_height_ = FontLineHeight(window_, ControlFont(font_));
  Changed();
}

RECT ListView::InsideBorder() const {
  // The border is drawn inside the client area, so its thickness has to be taken off here: 2
  // pixels for the sunken edge, 1 for the plain frame.
  RECT rect{};
  GetClientRect(window_, &rect);
  if (WindowExStyle(window_) & WS_EX_CLIENTEDGE)
    InflateRect(&rect, -2, -2);
  else if (WindowStyle(window_) & WS_BORDER)
    InflateRect(&rect, -1, -1);
  return rect;
}

RECT ListView::HeaderRect() const {
  RECT rect = InsideBorder();
  const bool has_header = (WindowStyle(window_) & LVS_NOCOLUMNHEADER) == 0;
  // Without a header the bottom equals the top, and this empty rectangle makes painting and
  // hit-testing skip the header with no further checks. The minimum keeps a header from running
  // past a very short window.
  rect.bottom = std::min(rect.bottom, rect.top + (has_header ? line_height_ + kHeaderExtra : 0));
  return rect;
}

// The rows' area, left of the scroll bar when the rows overflow it.
RECT ListView::RowsRect() const {
  RECT rect = InsideBorder();
  rect.top = HeaderRect().bottom;
  const int row_height = line_height_ + kRowExtra;
  // With a line height of 12 a row takes 16 pixels, so 10 rows need 160 and an area 150 high gives
  // up the bar's width. The clamps below keep a tiny window from producing an inverted rectangle.
  if (static_cast<int>(rows_.size()) * row_height > rect.bottom - rect.top) rect.right -= VScrollBar::Width();
  if (rect.right < rect.left) rect.right = rect.left;
  if (rect.bottom < rect.top) rect.bottom = rect.top;
  return rect;
}

int ListView::RowsPerPage() const {
  const RECT rows = RowsRect();
  // Counts whole rows only: 100 pixels at 16 per row give 6. The minimum of 1 keeps Page Up and
  // Page Down moving in a window shorter than one row.
  return std::max(1, (rows.bottom - rows.top) / (line_height_ + kRowExtra));
}

// Passing the column count is allowed and gives the right edge of the last column; callers rely on
// this by asking for column + 1.
int ListView::ColumnLeft(int column) const {
  int x = InsideBorder().left;
  for (int index = 0; index < column && index < static_cast<int>(columns_.size()); ++index)
    x += columns_[static_cast<std::size_t>(index)].width;
  return x;
}

int ListView::ColumnsWidth() const { return ColumnLeft(static_cast<int>(columns_.size())) - InsideBorder().left; }

int ListView::ColumnAt(int x) const {
  int left = InsideBorder().left;
  for (int index = 0; index < static_cast<int>(columns_.size()); ++index) {
    const int right = left + columns_[static_cast<std::size_t>(index)].width;
    // The right edge belongs to the next column, so neighbours never both match and a column of
    // zero width is never hit.
    if (x >= left && x < right) return index;
    left = right;
  }
  return -1;
}

int ListView::DividerAt(POINT point) const {
  const RECT header = HeaderRect();
  if (!PtInRect(&header, point)) return -1;
  // From the right, so a column shrunk to nothing can still be widened again.
  for (int column = static_cast<int>(columns_.size()) - 1; column >= 0; --column) {
    const int edge = ColumnLeft(column + 1);
    // With widths 50 and 0 both edges lie at 50, and the search from the right returns column 1,
    // the hidden one.
    if (point.x >= edge - kDividerReach && point.x <= edge + kDividerReach) return column;
  }
  return -1;
}

int ListView::RowAt(int y) const {
  const RECT rows = RowsRect();
  if (y < rows.top || y >= rows.bottom) return -1;
  // With top_row_ 5 and rows 16 high, a point 40 pixels down gives 5 + 2 = 7. A partly visible
  // last row counts too, while blank space under the last row gives -1.
  const int row = top_row_ + (y - rows.top) / (line_height_ + kRowExtra);
  return ValidRow(row) ? row : -1;
}

bool ListView::CellRect(int row, int column, RECT* rect) const {
  if (!rect || !ValidRow(row) || column < -1 || column >= static_cast<int>(columns_.size())) return false;
  const int row_height = line_height_ + kRowExtra;
  // Rows scrolled out of view still get a rectangle, above or below the visible area. On failure
  // the caller's rectangle is left untouched.
  const int top = RowsRect().top + (row - top_row_) * row_height;
  const int left = column < 0 ? ColumnLeft(0) : ColumnLeft(column);
  const int right = column < 0 ? ColumnLeft(static_cast<int>(columns_.size())) : ColumnLeft(column + 1);
  *rect = {left, top, right, top + row_height};
  return true;
}

void ListView::SyncScrollBar() {
  const RECT inside = InsideBorder();
  const RECT rows = RowsRect();
  // The bar fills the strip that RowsRect left free; when the rows fit, both right edges coincide
  // and the strip has no width.
  scroll_bar_.SetRect({rows.right, rows.top, inside.right, inside.bottom});
  scroll_bar_.SetRange(static_cast<int>(rows_.size()), RowsPerPage());
  scroll_bar_.SetPosition(top_row_);
}

void ListView::SetTopRow(int row) {
  // With 20 rows and 6 to a page the last top row is 14, so the final page stays full. Repainting
  // is left to the callers.
  const int last_top = std::max(0, static_cast<int>(rows_.size()) - RowsPerPage());
  top_row_ = std::clamp(row, 0, last_top);
  SyncScrollBar();
}

void ListView::EnsureVisible(int row) {
  if (row < top_row_) SetTopRow(row);
  // Scrolls just far enough to make the row the last whole one: row 10 with 6 to a page gives top
  // row 5.
  if (row >= top_row_ + RowsPerPage()) SetTopRow(row - RowsPerPage() + 1);
  InvalidateRect(window_, nullptr, TRUE);
}

void ListView::Changed() {
  // Setting the same row again looks redundant, but it re-clamps the position after the row count
  // or page size has changed.
  SetTopRow(top_row_);
  InvalidateRect(window_, nullptr, TRUE);
}

int ListView::TextWidth(const std::string& text) const {
  return TextMeasure(window_, ControlFont(font_)).Width(text);
}

void ListView::PaintCell(HDC dc, const std::string& text, const RECT& cell, int format) const {
  if (text.empty() || cell.right - cell.left <= 2 * kCellPadding) return;
  // A cell too narrow for its text ends in an ellipsis rather than half a character.
  RECT text_rect{cell.left + kCellPadding, cell.top, cell.right - kCellPadding, cell.bottom};
  UINT align = format == LVCFMT_CENTER ? DT_CENTER : format == LVCFMT_RIGHT ? DT_RIGHT : DT_LEFT;
  // The length is passed explicitly, and DT_NOPREFIX shows an ampersand as itself rather than as
  // an underline mark.
  DrawTextA(dc, text.data(), static_cast<int>(text.size()), &text_rect,
            align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void ListView::PaintHeader(HDC dc) const {
  const RECT header = HeaderRect();
  if (header.bottom <= header.top) return;
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int left = header.left;
  for (const ListColumn& column : columns_) {
    RECT item = {left, header.top, left + column.width, header.bottom};
    // Advanced before the skip below, so the next column starts in the right place whatever this
    // one's width.
    left = item.right;
    if (item.right <= item.left) continue;
    FillWithColour(dc, item, COLOR_BTNFACE);
    RECT inside = item;
    DrawRaisedEdge(dc, inside);
    PaintCell(dc, column.title, item, column.format);
  }
  if (left < header.right) {
    RECT rest = {left, header.top, header.right, header.bottom};
    FillWithColour(dc, rest, COLOR_BTNFACE);
    DrawRaisedEdge(dc, rest);
  }
}

void ListView::PaintRows(HDC dc) const {
  const RECT rows_rect = RowsRect();
  const int row_height = line_height_ + kRowExtra;
  const bool full_row = (extended_style_ & LVS_EX_FULLROWSELECT) != 0;
  const bool show_selection = focused_ || (WindowStyle(window_) & LVS_SHOWSELALWAYS);
  const int saved = SaveDC(dc);
  // Keeps a partial last row and wide columns off the border and the scroll bar.
  IntersectClipRect(dc, rows_rect.left, rows_rect.top, rows_rect.right, rows_rect.bottom);
  for (int index = top_row_; index < static_cast<int>(rows_.size()); ++index) {
    const int top = rows_rect.top + (index - top_row_) * row_height;
    if (top >= rows_rect.bottom) break;
    const ListRow& row = rows_[static_cast<std::size_t>(index)];
    const bool selected = show_selection && (row.state & LVIS_SELECTED);
    if (selected && !columns_.empty()) {
      const int right = full_row ? ColumnLeft(static_cast<int>(columns_.size())) : ColumnLeft(1);
      const RECT highlight = {rows_rect.left, top, right, top + row_height};
      // Without focus a selection kept visible turns to the button colour, and its text keeps the
      // normal window colour to stay readable.
      FillWithColour(dc, highlight, focused_ ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    }
    for (int column = 0; column < static_cast<int>(columns_.size()); ++column) {
      const bool highlighted = selected && focused_ && (full_row || column == 0);
      SetTextColor(dc, GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      const RECT cell = {ColumnLeft(column), top, ColumnLeft(column + 1), top + row_height};
      PaintCell(dc, row.Cell(column), cell, columns_[static_cast<std::size_t>(column)].format);
    }
  }
  if (extended_style_ & LVS_EX_GRIDLINES) {
    // Lines sit on the last pixel of each row, at offsets 15 and 31 for rows 16 high, and go on
    // through the blank space below the rows. Being drawn last, they stay visible over a
    // highlight.
    for (int y = rows_rect.top + row_height - 1; y < rows_rect.bottom; y += row_height) {
      const RECT line = {rows_rect.left, y, rows_rect.right, y + 1};
      FillWithColour(dc, line, COLOR_3DLIGHT);
    }
    for (int column = 1; column <= static_cast<int>(columns_.size()); ++column) {
      const int x = ColumnLeft(column) - 1;
      const RECT line = {x, rows_rect.top, x + 1, rows_rect.bottom};
      FillWithColour(dc, line, COLOR_3DLIGHT);
    }
  }
  // Lifts the clip again; otherwise Paint could not draw the scroll bar, which lies outside it.
  RestoreDC(dc, saved);
}

void ListView::Paint() {
  PaintScope paint(window_);
  HDC dc = paint.dc();
  if (!dc) return;
  const RECT& client = paint.client();
  if (background_ == CLR_INVALID) {
    FillWithColour(dc, client, COLOR_WINDOW);
  } else {
    HBRUSH brush = CreateSolidBrush(background_);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
  RECT border = client;
  if (WindowExStyle(window_) & WS_EX_CLIENTEDGE)
    DrawSunkenEdge(dc, border);
  else if (WindowStyle(window_) & WS_BORDER)
    DrawFrame(dc, border, COLOR_WINDOWFRAME);
  FontSelection selected(dc, ControlFont(font_));
  // Text drawn by the header and rows must not fill its own background, or it would cover the
  // highlight and button colours.
  SetBkMode(dc, TRANSPARENT);
  PaintHeader(dc);
  PaintRows(dc);
  if (scroll_bar_.max_position() > 0) scroll_bar_.Paint(dc);
}

void ListView::MouseDown(LPARAM lparam, bool double_click) {
  const POINT point = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  if (GetFocus() != window_) SetFocus(window_);
  if (scroll_bar_.max_position() > 0 && scroll_bar_.Contains(point)) {
    if (scroll_bar_.MouseDown(window_, point)) SetTopRow(scroll_bar_.position());
    InvalidateRect(window_, nullptr, TRUE);
    return;
  }
  const RECT header = HeaderRect();
  // Tested before the header itself, since a divider's reach overlaps the columns on both sides
  // and would otherwise count as a header click.
  sizing_column_ = DividerAt(point);
  if (sizing_column_ >= 0) {
    SetCapture(window_);
    return;
  }
  if (PtInRect(&header, point)) {
    pressed_column_ = ColumnAt(point.x);
    if (pressed_column_ >= 0) SetCapture(window_);
    return;
  }
  const RECT rows = RowsRect();
  if (!PtInRect(&rows, point)) return;
  const int row = RowAt(point.y);
  const int column = ColumnAt(point.x);
  SelectOnly(row);
  if (double_click) {
    // Reported on the press, leaving pressed_row_ at -2 so that the release does not add a single
    // click.
    SendItemActivate(NM_DBLCLK, row, column, point);
    return;
  }
  pressed_row_ = row;
  SetCapture(window_);
}

void ListView::MouseMove(LPARAM lparam) {
  const POINT point = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  if (sizing_column_ >= 0) {
    // The left edge depends only on earlier columns, so it holds still during the drag: left 60
    // and pointer 145 give a width of 85.
    SetColumnWidth(sizing_column_, std::max(0, point.x - ColumnLeft(sizing_column_)));
    return;
  }
  if (scroll_bar_.dragging() && scroll_bar_.MouseMove(point)) {
    SetTopRow(scroll_bar_.position());
    InvalidateRect(window_, nullptr, TRUE);
  }
}

void ListView::MouseUp(LPARAM lparam) {
  const POINT point = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  const int pressed_column = pressed_column_;
  const int pressed_row = pressed_row_;
  // Cleared before capture is released or the parent is notified, as either can send messages back
  // into this window; the copies above carry the press onward.
  sizing_column_ = -1;
  pressed_column_ = -1;
  pressed_row_ = -2;
  if (scroll_bar_.active()) return scroll_bar_.MouseUp(window_);
  if (GetCapture() == window_) ReleaseCapture();
  const RECT header = HeaderRect();
  if (pressed_column >= 0 && PtInRect(&header, point) && ColumnAt(point.x) == pressed_column) {
    SendColumnClick(pressed_column);
    return;
  }
  if (pressed_row != -2) SendItemActivate(NM_CLICK, pressed_row, ColumnAt(point.x), point);
}

bool ListView::SetCursorShape() {
  POINT point{};
  GetCursorPos(&point);
  ScreenToClient(window_, &point);
  // A drag in progress keeps the sizing cursor even when the pointer strays from the divider.
  if (sizing_column_ < 0 && DividerAt(point) < 0) return false;
  SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
  return true;
}

void ListView::KeyDown(WPARAM key) {
  if (rows_.empty() && key != VK_TAB) return;
  const int count = static_cast<int>(rows_.size());
  const int current = static_cast<int>(GetNextItem(-1, LVNI_FOCUSED));
  int target = current;
  switch (key) {
    case VK_UP:
      target = current < 0 ? 0 : current - 1;
      break;
    case VK_DOWN:
      target = current + 1;
      break;
    case VK_PRIOR:
      target = current - RowsPerPage();
      break;
    case VK_NEXT:
      target = current + RowsPerPage();
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = count - 1;
      break;
    case VK_TAB:
      FocusNextTabStop(window_, KeyHeld(VK_SHIFT));
      return;
    case VK_RETURN: {
      NMHDR header{};
      NotifyParent(window_, NM_RETURN, &header);
      return;
    }
    default:
      return;
  }
  // Overshoot is cut here: from row 17 of 20, a page of 6 aims at 23 and lands on 19. The early
  // return for an empty list keeps the upper bound from falling below 0.
  SelectOnly(std::clamp(target, 0, count - 1));
}

}  // namespace controls
