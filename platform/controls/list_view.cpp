// "SysListView32" in report view: the messages about columns, rows and their states.
#include "platform/controls/list_view.h"

#include <algorithm>
#include <cstring>

#include "platform/controls/control_common.h"
#include "platform/controls/control_procs.h"
#include "platform/controls/text_layout.h"

namespace controls {

namespace {

// Pixels added to the widest text when a column sizes itself.
constexpr int kAutoSizePadding = 12;

// Turns a null pointer or the callback marker into an empty string. The marker is a special value,
// not the address of a text, so it must not be read.
std::string TextOf(LPCSTR text) {
  if (!text || text == LPSTR_TEXTCALLBACKA) return {};
  return text;
}

// Copies text into a caller's buffer of capacity bytes; gives the bytes copied.
int CopyOut(const std::string& text, LPSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  // One byte is kept for the terminator: capacity 5 with "hello" copies "hell" and gives 4.
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(capacity - 1), text.size());
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

// Independent of the locale, and bytes above 0x7F pass through unchanged.
char FoldAscii(char byte) { return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte; }

// Case-insensitive for single-byte letters only; double-byte characters compare exactly.
bool MatchesText(const std::string& cell, const std::string& wanted, bool prefix) {
  // Besides deciding early, this ensures that the cell is at least as long as wanted, so the loop
  // can index both with one position.
  if (prefix ? cell.size() < wanted.size() : cell.size() != wanted.size()) return false;
  for (std::size_t pos = 0; pos < wanted.size();) {
    const std::size_t next = NextCharStart(wanted, pos);
    // A trail byte can lie in the letter range, where 0x41 and 0x61 belong to different
    // characters, so folding a pair could match wrong texts.
    if (next - pos == 2) {
      if (cell.compare(pos, 2, wanted, pos, 2) != 0) return false;
    } else if (FoldAscii(cell[pos]) != FoldAscii(wanted[pos])) {
      return false;
    }
    pos = next;
  }
  return true;
}

}  // namespace

// A row may hold fewer cells than the list has columns; missing ones read as one shared empty
// string, so returning a reference stays valid.
const std::string& ListRow::Cell(int column) const {
  static const std::string empty;
  if (column < 0 || column >= static_cast<int>(cells.size())) return empty;
  return cells[static_cast<std::size_t>(column)];
}

void ListRow::SetCell(int column, std::string text) {
  if (column < 0) return;
  // Grows the row to reach the column and leaves the cells in between empty.
  if (column >= static_cast<int>(cells.size())) cells.resize(static_cast<std::size_t>(column) + 1);
  cells[static_cast<std::size_t>(column)] = std::move(text);
}

// An index past the end appends: 99 in a list of two columns gives 2, which is also the result.
// The mask says which fields of the caller's structure count; the others keep the defaults of
// ListColumn.
LRESULT ListView::InsertColumn(int index, const LVCOLUMNA* column) {
  if (!column || index < 0) return -1;
  const int at = std::min(index, static_cast<int>(columns_.size()));
  ListColumn inserted;
  if (column->mask & LVCF_TEXT) inserted.title = TextOf(column->pszText);
  if (column->mask & LVCF_WIDTH) inserted.width = std::max(0, column->cx);
  if (column->mask & LVCF_FMT) inserted.format = column->fmt & LVCFMT_JUSTIFYMASK;
  // The first column is always left-aligned in report view.
  if (at == 0) inserted.format = LVCFMT_LEFT;
  columns_.insert(columns_.begin() + at, inserted);
  for (ListRow& row : rows_) {
    // Cells from this column on move right to stay under their titles. A shorter row has nothing
    // to move and reads as empty there.
    if (at < static_cast<int>(row.cells.size())) row.cells.insert(row.cells.begin() + at, std::string());
  }
  Changed();
  return at;
}

// Fills in the fields named by the mask and leaves the rest of the caller's structure untouched.
LRESULT ListView::GetColumn(int index, LVCOLUMNA* column) const {
  if (!column || index < 0 || index >= static_cast<int>(columns_.size())) return FALSE;
  const ListColumn& source = columns_[static_cast<std::size_t>(index)];
  if (column->mask & LVCF_FMT) column->fmt = source.format;
  if (column->mask & LVCF_WIDTH) column->cx = source.width;
  if (column->mask & LVCF_TEXT) CopyOut(source.title, column->pszText, column->cchTextMax);
  if (column->mask & LVCF_SUBITEM) column->iSubItem = index;
  return TRUE;
}

LRESULT ListView::SetColumn(int index, const LVCOLUMNA* column) {
  if (!column || index < 0 || index >= static_cast<int>(columns_.size())) return FALSE;
  ListColumn& target = columns_[static_cast<std::size_t>(index)];
  if (column->mask & LVCF_TEXT) target.title = TextOf(column->pszText);
  if (column->mask & LVCF_WIDTH) target.width = std::max(0, column->cx);
  // A format for column 0 is ignored, which keeps the left alignment given on insertion.
  if ((column->mask & LVCF_FMT) && index > 0) target.format = column->fmt & LVCFMT_JUSTIFYMASK;
  Changed();
  return TRUE;
}

// The two special widths measure the column's texts in all rows, and the header variant includes
// the title. If the widest is 50 pixels, the column becomes 62.
LRESULT ListView::SetColumnWidth(int index, int width) {
  if (index < 0 || index >= static_cast<int>(columns_.size())) return FALSE;
  ListColumn& column = columns_[static_cast<std::size_t>(index)];
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
    int widest = width == LVSCW_AUTOSIZE_USEHEADER ? TextWidth(column.title) : 0;
    for (const ListRow& row : rows_) widest = std::max(widest, TextWidth(row.Cell(index)));
    column.width = widest + kAutoSizePadding;
  } else {
    column.width = std::max(0, width);
  }
  Changed();
  return TRUE;
}

// Adds whole rows, so a subitem other than 0 is refused. An index past the end appends, and the
// result is the real position.
LRESULT ListView::InsertItem(const LVITEMA* item) {
  if (!item || item->iSubItem != 0 || item->iItem < 0) return -1;
  const int at = std::min(item->iItem, static_cast<int>(rows_.size()));
  ListRow row;
  if (item->mask & LVIF_TEXT) row.SetCell(0, TextOf(item->pszText));
  if (item->mask & LVIF_PARAM) row.param = item->lParam;
  // Bits outside stateMask are dropped. The state is stored directly, without the notification
  // that ChangeState sends.
  if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
  rows_.insert(rows_.begin() + at, std::move(row));
  Changed();
  return at;
}

LRESULT ListView::SetItem(const LVITEMA* item) {
  if (!item || !ValidRow(item->iItem) || item->iSubItem < 0) return FALSE;
  ListRow& row = rows_[static_cast<std::size_t>(item->iItem)];
  if (item->mask & LVIF_TEXT) row.SetCell(item->iSubItem, TextOf(item->pszText));
  // The parameter and the state belong to the row, not to a cell, so they are taken with subitem 0
  // alone.
  if (item->iSubItem == 0 && (item->mask & LVIF_PARAM)) row.param = item->lParam;
  Changed();
  // Done last because it can notify the parent, whose handler then already finds the new text and
  // parameter.
  if (item->iSubItem == 0 && (item->mask & LVIF_STATE)) ChangeState(item->iItem, item->state, item->stateMask);
  return TRUE;
}

LRESULT ListView::GetItem(LVITEMA* item) const {
  if (!item || !ValidRow(item->iItem) || item->iSubItem < 0) return FALSE;
  const ListRow& row = rows_[static_cast<std::size_t>(item->iItem)];
  if (item->mask & LVIF_TEXT) CopyOut(row.Cell(item->iSubItem), item->pszText, item->cchTextMax);
  if (item->mask & LVIF_PARAM) item->lParam = row.param;
  // Reports just the state bits that the caller asks for in stateMask.
  if (item->mask & LVIF_STATE) item->state = row.state & item->stateMask;
  return TRUE;
}

LRESULT ListView::GetItemText(int index, LVITEMA* item) const {
  if (!item) return 0;
  // A bad row or column still writes an empty string, so a caller with a usable buffer can read it
  // without checking the result.
  if (!ValidRow(index) || item->iSubItem < 0) return CopyOut({}, item->pszText, item->cchTextMax);
  return CopyOut(rows_[static_cast<std::size_t>(index)].Cell(item->iSubItem), item->pszText, item->cchTextMax);
}

// Searches the rows after start; -1 begins at row 0. A parameter search takes precedence over a
// text search, and texts are compared in the first column.
LRESULT ListView::FindItem(int start, const LVFINDINFOA* find) const {
  if (!find) return -1;
  const int count = static_cast<int>(rows_.size());
  const int first = std::clamp(start + 1, 0, count);
  // With wrapping, the search visits each row once and ends on start: for start 3 of 5 rows the
  // order is 4, 0, 1, 2, 3. Without it the search stops at the last row. An empty list gives no
  // tries, so the remainder below never divides by zero.
  const int tries = (find->flags & LVFI_WRAP) ? count : count - first;
  const std::string wanted = TextOf(find->psz);
  for (int step = 0; step < tries; ++step) {
    const int index = (first + step) % count;
    const ListRow& row = rows_[static_cast<std::size_t>(index)];
    if (find->flags & LVFI_PARAM) {
      if (row.param == find->lParam) return index;
    } else if (find->flags & (LVFI_STRING | LVFI_PARTIAL)) {
      if (MatchesText(row.Cell(0), wanted, (find->flags & LVFI_PARTIAL) != 0)) return index;
    }
  }
  return -1;
}

// A row must have all the requested bits. With neither bit requested every row matches, so the
// result is simply the next row, or -1 at the end.
LRESULT ListView::GetNextItem(int start, UINT flags) const {
  const UINT wanted = flags & (LVNI_SELECTED | LVNI_FOCUSED);
  for (int index = std::max(0, start + 1); index < static_cast<int>(rows_.size()); ++index) {
    if ((rows_[static_cast<std::size_t>(index)].state & wanted) == wanted) return index;
  }
  return -1;
}

// The index must be valid, since the row's parameter is read and sent along.
void ListView::SendItemChanged(int index, UINT old_state, UINT new_state) {
  NMLISTVIEW change{};
  change.iItem = index;
  change.uOldState = old_state;
  change.uNewState = new_state;
  change.uChanged = LVIF_STATE;
  change.lParam = rows_[static_cast<std::size_t>(index)].param;
  NotifyParent(window_, LVN_ITEMCHANGED, &change.hdr);
}

// Changes the masked state bits of one row, or of all rows for -1, and notifies the parent for
// each row whose state really changes.
void ListView::ChangeState(int index, UINT state, UINT mask) {
  if (index == -1) {
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row) ChangeState(row, state, mask);
    return;
  }
  if (!ValidRow(index)) return;
  // One row at a time has the focus, so it is first taken from the others. Those calls carry state
  // 0 and therefore do not enter this branch again.
  if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
    for (int other = 0; other < static_cast<int>(rows_.size()); ++other) {
      if (other != index && (rows_[static_cast<std::size_t>(other)].state & LVIS_FOCUSED))
        ChangeState(other, 0, LVIS_FOCUSED);
    }
  }
  ListRow& row = rows_[static_cast<std::size_t>(index)];
  const UINT old_state = row.state;
  // Bits outside the mask survive: old state 3 with mask 2 and state 0 gives 1.
  row.state = (row.state & ~mask) | (state & mask);
  // Setting a state that is already there causes neither a repaint nor a notification.
  if (row.state == old_state) return;
  InvalidateRect(window_, nullptr, TRUE);
  SendItemChanged(index, old_state, row.state);
}

// Clears the other selected rows before selecting this one, so the parent hears of the
// deselections first. An invalid index leaves nothing selected.
void ListView::SelectOnly(int index) {
  for (int other = 0; other < static_cast<int>(rows_.size()); ++other) {
    if (other != index && (rows_[static_cast<std::size_t>(other)].state & LVIS_SELECTED))
      ChangeState(other, 0, LVIS_SELECTED);
  }
  if (ValidRow(index)) {
    ChangeState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(index);
  }
}

void ListView::SendItemActivate(UINT code, int row, int column, POINT point) {
  NMITEMACTIVATE activate{};
  activate.iItem = row;
  activate.iSubItem = column;
  activate.ptAction = point;
  NotifyParent(window_, code, &activate.hdr);
}

void ListView::SendColumnClick(int column) {
  NMLISTVIEW click{};
  click.iItem = -1;
  click.iSubItem = column;
  NotifyParent(window_, LVN_COLUMNCLICK, &click.hdr);
}

// Answers the list view and window messages. For the messages about rows and columns wparam is the
// index, converted once here; other messages use wparam in their own way.
LRESULT ListView::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  const int index = static_cast<int>(wparam);
  switch (message) {
    case LVM_INSERTCOLUMNA:
      return InsertColumn(index, reinterpret_cast<const LVCOLUMNA*>(lparam));
    case LVM_GETCOLUMNA:
      return GetColumn(index, reinterpret_cast<LVCOLUMNA*>(lparam));
    case LVM_SETCOLUMNA:
      return SetColumn(index, reinterpret_cast<const LVCOLUMNA*>(lparam));
    case LVM_DELETECOLUMN:
      if (index < 0 || index >= static_cast<int>(columns_.size())) return FALSE;
      columns_.erase(columns_.begin() + index);
      // The cells have to go with the column, or the later ones would appear under the wrong
      // titles.
      for (ListRow& row : rows_) {
        if (index < static_cast<int>(row.cells.size())) row.cells.erase(row.cells.begin() + index);
      }
      Changed();
      return TRUE;
    case LVM_GETCOLUMNWIDTH:
      return index >= 0 && index < static_cast<int>(columns_.size()) ? columns_[static_cast<std::size_t>(index)].width : 0;
    case LVM_SETCOLUMNWIDTH:
      // The sign of the 16-bit value must survive, because the automatic widths are negative:
      // 0xFFFF becomes -1.
      return SetColumnWidth(index, static_cast<SHORT>(LOWORD(lparam)));
    case LVM_GETITEMCOUNT:
      return static_cast<LRESULT>(rows_.size());
    case LVM_INSERTITEMA:
      return InsertItem(reinterpret_cast<const LVITEMA*>(lparam));
    case LVM_SETITEMA:
      return SetItem(reinterpret_cast<const LVITEMA*>(lparam));
    case LVM_GETITEMA:
      return GetItem(reinterpret_cast<LVITEMA*>(lparam));
    case LVM_SETITEMTEXTA: {
      const auto* item = reinterpret_cast<const LVITEMA*>(lparam);
      if (!item || !ValidRow(index) || item->iSubItem < 0) return FALSE;
      rows_[static_cast<std::size_t>(index)].SetCell(item->iSubItem, TextOf(item->pszText));
      Changed();
      return TRUE;
    }
    case LVM_GETITEMTEXTA:
      return GetItemText(index, reinterpret_cast<LVITEMA*>(lparam));
    case LVM_DELETEITEM:
      if (!ValidRow(index)) return FALSE;
      rows_.erase(rows_.begin() + index);
      Changed();
      return TRUE;
    case LVM_DELETEALLITEMS:
      rows_.clear();
      // With no rows left, the old scroll position would point past the end.
      top_row_ = 0;
      Changed();
      return TRUE;
    case LVM_FINDITEMA:
      return FindItem(index, reinterpret_cast<const LVFINDINFOA*>(lparam));
    case LVM_GETNEXTITEM:
      return GetNextItem(index, static_cast<UINT>(lparam));
    case LVM_SETITEMSTATE: {
      const auto* item = reinterpret_cast<const LVITEMA*>(lparam);
      if (!item) return FALSE;
      // The index goes through unchecked on purpose of reaching all rows with -1; ChangeState
      // ignores other invalid values.
      ChangeState(index, item->state, item->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return ValidRow(index) ? rows_[static_cast<std::size_t>(index)].state & static_cast<UINT>(lparam) : 0;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(rows_.begin(), rows_.end(), [](const ListRow& row) { return (row.state & LVIS_SELECTED) != 0; });
    case LVM_ENSUREVISIBLE:
      if (!ValidRow(index)) return FALSE;
      EnsureVisible(index);
      return TRUE;
    case LVM_GETITEMRECT:
      return CellRect(index, -1, reinterpret_cast<RECT*>(lparam));
    case LVM_GETSUBITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lparam);
      // The rectangle is input and output: its top carries the column on entry. Column 0 is passed
      // on as -1, the same value that LVM_GETITEMRECT uses, and a null pointer gives 0.
      return rect && CellRect(index, rect->top == 0 ? -1 : rect->top, rect);
    }
    case LVM_GETTOPINDEX:
      return top_row_;
    case LVM_GETCOUNTPERPAGE:
      return RowsPerPage();
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD previous = extended_style_;
      // A mask of 0 means that all style bits are replaced; otherwise the bits outside it keep
      // their values. The caller gets the previous style.
      const DWORD mask = wparam ? static_cast<DWORD>(wparam) : 0xFFFFFFFFu;
      extended_style_ = (extended_style_ & ~mask) | (static_cast<DWORD>(lparam) & mask);
      InvalidateRect(window_, nullptr, TRUE);
      return previous;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return extended_style_;
    case LVM_SETBKCOLOR:
      background_ = static_cast<COLORREF>(lparam);
      InvalidateRect(window_, nullptr, TRUE);
      return TRUE;
    case LVM_GETBKCOLOR:
      // CLR_INVALID marks a background that is not set, so the system's window colour is reported.
      return background_ == CLR_INVALID ? GetSysColor(COLOR_WINDOW) : background_;
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wparam);
      // Measures come from the font and must be renewed before the repaint uses them.
      UpdateMetrics();
      if (LOWORD(lparam)) InvalidateRect(window_, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_CREATE:
      UpdateMetrics();
      return DefWindowProcA(window_, message, wparam, lparam);
    case WM_SIZE:
      Changed();
      return DefWindowProcA(window_, message, wparam, lparam);
    case WM_ERASEBKGND:
      // Painting is left to WM_PAINT, without a separate erase.
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      MouseDown(lparam, message == WM_LBUTTONDBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(lparam);
      return 0;
    case WM_LBUTTONUP:
      MouseUp(lparam);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT && SetCursorShape()) return TRUE;
      return DefWindowProcA(window_, message, wparam, lparam);
    case WM_CAPTURECHANGED:
      // Reached when the capture ends for whatever reason, so a column resize or a press cannot
      // linger after another window takes the mouse.
      sizing_column_ = -1;
      pressed_column_ = -1;
      pressed_row_ = -2;
      scroll_bar_.Cancel(window_);
      return 0;
    case WM_TIMER:
      // The bar reports whether the tick moved it; just then do the rows follow and the window
      // repaint.
      if (scroll_bar_.Timer(window_, wparam)) {
        SetTopRow(scroll_bar_.position());
        InvalidateRect(window_, nullptr, TRUE);
      }
      return 0;
    case WM_RBUTTONDOWN: {
      const POINT point = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      SendItemActivate(NM_RCLICK, RowAt(point.y), ColumnAt(point.x), point);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // A full notch of 120 moves three rows, upwards for a positive delta.
      SetTopRow(top_row_ - GET_WHEEL_DELTA_WPARAM(wparam) * 3 / WHEEL_DELTA);
      InvalidateRect(window_, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN:
      KeyDown(wparam);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // Set before the notification goes out, so the control's own state is already current if the
      // parent calls back.
      focused_ = message == WM_SETFOCUS;
      InvalidateRect(window_, nullptr, TRUE);
      NMHDR header{};
      NotifyParent(window_, focused_ ? NM_SETFOCUS : NM_KILLFOCUS, &header);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      return DefWindowProcA(window_, message, wparam, lparam);
  }
}

LRESULT CALLBACK ListViewWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // never destroyed: releases at exit (a library's exit(), static destructors) still find it
  static auto& lists = *new StateMap<ListView>;
  // The handler runs on the ListView that the map supplies for this window, so separate lists do
  // not share rows or scroll state.
  return lists.Dispatch(window, message, wparam, lparam, [&](ListView& list) { return list.Handle(message, wparam, lparam); });
}

}  // namespace controls
