/*
 * Drives a report-mode list view with window messages and checks its answers, the notifications it
 * sends and the pixels it paints. The helpers wrap one message each, so a test builds a list with
 * MakeList, fills it with InsertRow and then SetCell, and reads it back with Cell, Find or
 * SubItemRect. Mouse tests take most of their coordinates from SubItemRect, then look at the
 * notifications the fixture has recorded. The last two tests go further: one mixes random
 * operations against a plain row count, the other scrolls a long list.
 */
#include <gtest/gtest.h>

#include <random>

#include "controls_fixture.h"
#include "platform/runtime/gbk.h"

namespace controls_test {
namespace {

class ListViewTest : public ControlsTest {
 protected:
  HWND MakeList(const std::vector<std::pair<std::string, int>>& columns, int format_after_first = LVCFMT_LEFT) {
    HWND list = Make(WC_LISTVIEWA, "", LVS_REPORT | LVS_SHOWSELALWAYS, 8, 16, 400, 240, 9, nullptr, WS_EX_CLIENTEDGE);
    for (std::size_t index = 0; index < columns.size(); ++index) {
      LVCOLUMNA column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
      // The struct's text pointer is not const because the same struct also serves for reading; an
      // insert only reads the text.
      column.pszText = const_cast<LPSTR>(columns[index].first.c_str());
      column.cx = columns[index].second;
      // Column 0 stays left-aligned whatever the caller passes, so the alignment test has to look
      // at column 1.
      column.fmt = index == 0 ? LVCFMT_LEFT : format_after_first;
      // The message returns the index the new column got, so equality shows the columns went in
      // from left to right.
      EXPECT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column)),
                static_cast<LRESULT>(index));
    }
    return list;
  }

  // Returns the index the row really got, which can differ from the one asked for: 99 on a one-row
  // list gives 1.
  static int InsertRow(HWND list, int at, const std::string& first) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = at;
    item.pszText = const_cast<LPSTR>(first.c_str());
    return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  }

  // The row travels in wParam, and the message reads just the column and the text from the struct,
  // so no mask is set. The result is dropped; a test that cares must read the cell back.
  static void SetCell(HWND list, int row, int column, const std::string& text) {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<LPSTR>(text.c_str());
    SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  }

  // The message answers with the number of characters copied, which sets the string's length. The
  // buffer holds 63 bytes and the terminator, so longer texts would come back cut. A row that does
  // not exist reads as an empty string.
  static std::string Cell(HWND list, int row, int column) {
    char buffer[64] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = sizeof(buffer);
    const auto length = SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return std::string(buffer, static_cast<std::size_t>(length));
  }

  static RECT SubItemRect(HWND list, int row, int column) {
    RECT rect{};
    // The rectangle carries the question as well as the answer: top holds the column and left the
    // part wanted. Both must be set before the call, which overwrites them with the result.
    rect.top = column;
    rect.left = LVIR_BOUNDS;
    EXPECT_TRUE(SendMessageA(list, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&rect)));
    return rect;
  }

  static int Find(HWND list, const std::string& text) {
    LVFINDINFOA find{};
    find.flags = LVFI_STRING;
    find.psz = text.c_str();
    // Starting at -1 makes the search include row 0. Without the partial flag the whole text has
    // to match, so "1390013900" does not find "13900139000".
    return static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
  }
};

TEST_F(ListViewTest, RowsAndCells) {
  HWND list = MakeList({{GBK("号 码"), 100}, {GBK("省 份"), 50}});
  EXPECT_EQ(InsertRow(list, 0, "13800138000"), 0);
  EXPECT_EQ(InsertRow(list, 99, "13900139000"), 1);  // past the end: appended
  // Inserting at 0 pushes the others down: "first", "13800138000" and "13900139000" are now rows
  // 0, 1 and 2, and the cell set next belongs to the middle one.
  EXPECT_EQ(InsertRow(list, 0, "first"), 0);
  SetCell(list, 1, 1, GBK("北京"));
  struct Case {
    int row;
    int column;
    std::string text;
  };
  // Two kinds of empty answer are covered: cell (2, 1) exists but was never set, and row 7 does
  // not exist.
  const std::vector<Case> cells = {
      {0, 0, "first"}, {1, 0, "13800138000"}, {1, 1, GBK("北京")}, {2, 0, "13900139000"}, {2, 1, ""}, {7, 0, ""},
  };
  for (const Case& c : cells) EXPECT_EQ(Cell(list, c.row, c.column), c.text) << c.row << "," << c.column;
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 3);

  EXPECT_EQ(Find(list, "13900139000"), 2);
  EXPECT_EQ(Find(list, "FIRST"), 0);  // case-insensitive, as the list compares
  EXPECT_EQ(Find(list, GBK("北京")), -1);  // only the first column is searched
  EXPECT_EQ(Find(list, "1390013900"), -1);

  EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 0, 0));
  // The second column's text moves up with its row, from index 1 to 0.
  EXPECT_EQ(Cell(list, 0, 1), GBK("北京"));
  EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, 5, 0));
  EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(Find(list, "13900139000"), -1);
}

TEST_F(ListViewTest, SetItemAndGetItemCarryText) {
  HWND list = MakeList({{"a", 80}, {"b", 80}});
  InsertRow(list, 0, "x");
  LVITEMA set{};
  // Unlike the text message behind SetCell, this one takes the row from iItem and ignores fields
  // the mask does not name.
  set.mask = LVIF_TEXT;
  set.iItem = 0;
  set.iSubItem = 1;
  set.pszText = const_cast<LPSTR>("y");
  EXPECT_TRUE(SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set)));
  char buffer[8] = {};
  LVITEMA get{};
  get.mask = LVIF_TEXT;
  get.iItem = 0;
  get.iSubItem = 1;
  get.pszText = buffer;
  get.cchTextMax = sizeof(buffer);
  EXPECT_TRUE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)));
  EXPECT_STREQ(buffer, "y");
  // Just row 0 exists; setting row 3 must fail and not grow the list.
  set.iItem = 3;
  EXPECT_FALSE(SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set)));
}

TEST_F(ListViewTest, ColumnWidths) {
  HWND list = MakeList({{"IP", 100}, {"where", 200}});
  EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 200);
  // The new width sits in the low word of lParam.
  EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(150, 0)));
  EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 150);
  EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 5, 0), 0);
  EXPECT_FALSE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 5, MAKELPARAM(10, 0)));
}

TEST_F(ListViewTest, CellsAreAlignedAndClippedToTheirColumn) {
  struct Case {
    int format;
    bool dark_at_left;
    bool dark_at_right;
  };
  const std::vector<Case> cases = {
      {LVCFMT_LEFT, true, false},
      {LVCFMT_RIGHT, false, true},
  };
  for (const Case& c : cases) {
    HWND list = MakeList({{"n", 80}, {"v", 150}}, c.format);
    InsertRow(list, 0, "K1234");
    SetCell(list, 0, 1, "8:05");
    const RECT cell = SubItemRect(list, 0, 1);
    // Splitting the 150-pixel cell into halves of 75 shows the alignment: "8:05" is short enough
    // to stay within one half, so dark pixels in the other would mean it was placed wrongly.
    const int middle = (cell.left + cell.right) / 2;
    EXPECT_EQ(DarkPixels(list, {cell.left, cell.top, middle, cell.bottom}) > 0, c.dark_at_left) << c.format;
    EXPECT_EQ(DarkPixels(list, {middle, cell.top, cell.right, cell.bottom}) > 0, c.dark_at_right) << c.format;
    DestroyWindow(list);
  }
  HWND narrow = MakeList({{"n", 30}, {"v", 100}});
  // Twenty wide letters far exceed the 30-pixel column. The second cell is left unset, so any dark
  // pixel found there would have spilled over from the first.
  InsertRow(narrow, 0, "WWWWWWWWWWWWWWWWWWWW");
  const RECT second = SubItemRect(narrow, 0, 1);
  EXPECT_EQ(DarkPixels(narrow, second), 0);  // the first cell's text stops at its column's edge
}

TEST_F(ListViewTest, ClicksSelectRowsAndReportColumns) {
  HWND list = MakeList({{"a", 100}, {"b", 100}});
  for (int row = 0; row < 3; ++row) InsertRow(list, row, "row" + std::to_string(row));
  // wParam names the style bits to change and lParam gives their new values. Full-row selection is
  // what lets the click in column 1 below select the row.
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
               LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  EXPECT_EQ(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  const RECT cell = SubItemRect(list, 1, 1);
  Click(list, cell.left + 10, cell.top + 3);
  const auto changes = Notifications(LVN_ITEMCHANGED);
  ASSERT_FALSE(changes.empty());
  // One click may report several state changes, so the last one is checked.
  EXPECT_EQ(changes.back().item, 1);
  EXPECT_TRUE(changes.back().new_state & LVIS_SELECTED);
  const auto clicks = Notifications(NM_CLICK);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].item, 1);
  EXPECT_EQ(clicks[0].sub_item, 1);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);

  Click(list, cell.left + 10, 8);  // the header of column 1
  const auto column_clicks = Notifications(LVN_COLUMNCLICK);
  ASSERT_EQ(column_clicks.size(), 1u);
  EXPECT_EQ(column_clicks[0].sub_item, 1);
}

TEST_F(ListViewTest, DraggingAHeaderDividerResizesTheColumn) {
  HWND list = MakeList({{"a", 100}, {"b", 100}});
  Drag(list, {2 + 100, 8}, {2 + 160, 8});  // from the first column's right edge, inside the 2-pixel border
  EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 160);
  // The 60-pixel drag takes the width from 100 to 160 and must not count as a click on the header
  // too.
  EXPECT_TRUE(Notifications(LVN_COLUMNCLICK).empty());
}

TEST_F(ListViewTest, RandomUseKeepsRowsConsistent) {
  HWND list = MakeList({{"a", 60}, {"b", 60}, {"c", 60}});
  SetFocus(list);
  // A fixed seed repeats the same sequence on every run, so the step number in a failure message
  // can be reached again.
  std::mt19937 random(11);
  int rows = 0;
  for (int step = 0; step < 2000; ++step) {
    // The range is -3 to 26, which brings in negative indexes and ones past the end.
    const int index = static_cast<int>(random() % 30) - 3;
    switch (random() % 6) {
      case 0:
        // A position past the end still appends, so the count rises whenever an index comes back.
        if (InsertRow(list, std::max(0, index), std::to_string(step)) >= 0) ++rows;
        break;
      case 1:
        // Just a delete that reports success lowers the expected count; a bad index must leave the
        // list as it was.
        rows -= SendMessageA(list, LVM_DELETEITEM, index, 0) ? 1 : 0;
        break;
      case 2:
        // Columns run from -1 to 3 while 0 to 2 exist, so some writes have no cell to go to.
        SetCell(list, index, static_cast<int>(random() % 5) - 1, "cell");
        break;
      case 3:
        SendMessageA(list, WM_KEYDOWN, random() % 2 ? VK_DOWN : VK_END, 0);
        break;
      case 4: {
        // The window is 400 by 240, so points up to (419, 259) include some outside it. The
        // release comes at the press point, not where the move went.
        const LPARAM point = MAKELPARAM(random() % 420, random() % 260);
        SendMessageA(list, WM_LBUTTONDOWN, 0, point);
        SendMessageA(list, WM_MOUSEMOVE, 0, MAKELPARAM(random() % 420, random() % 260));
        SendMessageA(list, WM_LBUTTONUP, 0, point);
        break;
      }
      default:
        // One step in 120 on average (1/6 times 1/20) empties the list, which leaves it time to
        // grow in between.
        if (random() % 20 == 0) {
          SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
          rows = 0;
        }
        break;
    }
    ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), rows) << "step " << step;
    // No step holds Shift or Ctrl, so neither keys nor a press, move and release may leave two
    // rows selected.
    ASSERT_LE(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1) << "step " << step;
  }
  Pump();
}

TEST_F(ListViewTest, ManyRowsScrollByWheel) {
  HWND list = MakeList({{"n", 100}});
  for (int row = 0; row < 100; ++row) InsertRow(list, row, std::to_string(row));
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0);
  POINT centre = {100, 100};
  // The wheel is injected in screen coordinates, so the client point has to be converted first.
  ClientToScreen(list, &centre);
  win32::InjectWheel(centre.x, centre.y, -WHEEL_DELTA);
  Pump();
  // One notch towards the user moves the view by three rows.
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 3);
  SendMessageA(list, LVM_ENSUREVISIBLE, 99, FALSE);
  // Row 99 is now the last one fully shown, so the top index and the rows per page add up to 100.
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0) + SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0), 100);
}

}  // namespace
}  // namespace controls_test
