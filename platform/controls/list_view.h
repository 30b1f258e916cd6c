// The report-view list: its columns and rows, its geometry and painting, and its input.
#pragma once

#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/controls/scroll_bar.h"

namespace controls {

struct ListColumn {
  std::string title;
  int width = 0;
  int format = LVCFMT_LEFT;
};

struct ListRow {
  std::vector<std::string> cells;  // by column; missing cells are empty
  UINT state = 0;
  LPARAM param = 0;

  const std::string& Cell(int column) const;
  void SetCell(int column, std::string text);
};

class ListView {
 public:
  explicit ListView(HWND window) : window_(window) {}

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  // Messages about columns and rows (list_view.cpp).
  LRESULT InsertColumn(int index, const LVCOLUMNA* column);
  LRESULT GetColumn(int index, LVCOLUMNA* column) const;
  LRESULT SetColumn(int index, const LVCOLUMNA* column);
  LRESULT SetColumnWidth(int index, int width);
  LRESULT InsertItem(const LVITEMA* item);
  LRESULT SetItem(const LVITEMA* item);
  LRESULT GetItem(LVITEMA* item) const;
  LRESULT GetItemText(int index, LVITEMA* item) const;
  LRESULT FindItem(int start, const LVFINDINFOA* find) const;
  LRESULT GetNextItem(int start, UINT flags) const;
  bool ValidRow(int index) const { return index >= 0 && index < static_cast<int>(rows_.size()); }

  // State changes with their LVN_ITEMCHANGED.
  void ChangeState(int index, UINT state, UINT mask);
  void SelectOnly(int index);
  void SendItemChanged(int index, UINT old_state, UINT new_state);
  void SendItemActivate(UINT code, int row, int column, POINT point);
  void SendColumnClick(int column);

  // Geometry, painting and hit-testing (list_view_paint.cpp).
  void UpdateMetrics();
  RECT InsideBorder() const;
  RECT HeaderRect() const;
  RECT RowsRect() const;
  int RowsPerPage() const;
  int ColumnLeft(int column) const;
  int ColumnsWidth() const;
  int ColumnAt(int x) const;
  // The column whose right edge lies within reach of x in the header, -1 when none.
  int DividerAt(POINT point) const;
  int RowAt(int y) const;
  // A row's rectangle (column -1: all columns) in client coordinates, scrolled as shown.
  bool CellRect(int row, int column, RECT* rect) const;
  void SyncScrollBar();
  void SetTopRow(int row);
  void EnsureVisible(int row);
  void Changed();
  int TextWidth(const std::string& text) const;
  void Paint();
  void PaintHeader(HDC dc) const;
  void PaintRows(HDC dc) const;
  void PaintCell(HDC dc, const std::string& text, const RECT& cell, int format) const;

  // Input (list_view_paint.cpp).
  void MouseDown(LPARAM lparam, bool double_click);
  void MouseMove(LPARAM lparam);
  void MouseUp(LPARAM lparam);
  void KeyDown(WPARAM key);
  bool SetCursorShape();

  HWND window_;
  std::vector<ListColumn> columns_;
  std::vector<ListRow> rows_;
  HFONT font_ = nullptr;
  DWORD extended_style_ = 0;
  COLORREF background_ = CLR_INVALID;  // CLR_INVALID: the window colour
  int line_height_ = 12;
  int top_row_ = 0;
  bool focused_ = false;
  int pressed_column_ = -1;  // header item the button went down on
  int sizing_column_ = -1;   // column whose width the header drag changes
  int pressed_row_ = -2;     // row the button went down on, -1 below the rows, -2 none
  VScrollBar scroll_bar_;
};

}  // namespace controls
