// Control properties read and written through (window, control) pairs.
#include "platform/browser/browser.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/controls.h"
#include "platform/runtime/loaded_windows.h"
#include "platform/win32/win32.h"

namespace {

// Each property call turns a (window, control) pair into a window handle and then asks or tells
// that window directly, so nothing is cached here and reads show the window's present state.
// Resolve does the lookup, and an empty control name means the window itself. A pair that does not
// resolve gives a null handle, which guarded functions answer with an empty or zero result or by
// doing nothing. Position and size are read through PlacedRect and written through Place, both in
// the same coordinates.
HWND Resolve(const ControlRef& ref) {
  if (ref.control.empty()) return WindowHandle(ref.window);
  const runtime::LoadedControl* control = runtime::FindControl(ref);
  return control == nullptr ? nullptr : control->handle;
}

// Geometry as the runtime reports it: the outer rectangle, relative to the parent's
// client area for a child and to the screen for a top-level window.
RECT PlacedRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  HWND parent = GetParent(window);
  // GetParent also returns the owner of a popup, so the style test keeps owned top-level windows
  // in screen coordinates. The two points mapped are the rectangle's corners: a child at
  // (110,220)-(210,250) whose parent's client area starts at (100,200) becomes (10,20)-(110,50).
  if (parent != nullptr && (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)) {
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  }
  return rect;
}

void Place(HWND window, int left, int top, int width, int height) {
  if (window == nullptr) return;
  // Negative sizes become 0, so a computed width of -5 collapses the window instead of being
  // passed on.
  MoveWindow(window, left, top, width < 0 ? 0 : width, height < 0 ? 0 : height, TRUE);
}

}  // namespace

HWND ControlHandle(const ControlRef& ref) { return Resolve(ref); }

Text GetText(const ControlRef& ref) {
  HWND window = Resolve(ref);
  if (window == nullptr) return Text();
  int length = GetWindowTextLengthA(window);
  if (length <= 0) return Text();
  // One byte more than the reported length leaves room for the terminating zero. The later resize
  // cuts the text to what was really copied, as the reported length may exceed it: "abc" needs 4
  // bytes and ends with size 3.
  Text text(static_cast<std::size_t>(length) + 1, '\0');
  int copied = GetWindowTextA(window, text.data(), length + 1);
  text.resize(copied < 0 ? 0 : static_cast<std::size_t>(copied));
  return text;
}

void SetText(const ControlRef& ref, const Text& text) {
  HWND window = Resolve(ref);
  if (window != nullptr) SetWindowTextA(window, text.c_str());
}

int GetWidth(const ControlRef& ref) {
  RECT r = PlacedRect(Resolve(ref));
  return r.right - r.left;
}
int GetHeight(const ControlRef& ref) {
  RECT r = PlacedRect(Resolve(ref));
  return r.bottom - r.top;
}
int GetLeft(const ControlRef& ref) { return PlacedRect(Resolve(ref)).left; }
int GetTop(const ControlRef& ref) { return PlacedRect(Resolve(ref)).top; }

// MoveWindow takes all four values, so each setter first reads the current rectangle and passes
// the other three back unchanged.
void SetWidth(const ControlRef& ref, int width) {
  HWND window = Resolve(ref);
  RECT r = PlacedRect(window);
  Place(window, r.left, r.top, width, r.bottom - r.top);
}
void SetHeight(const ControlRef& ref, int height) {
  HWND window = Resolve(ref);
  RECT r = PlacedRect(window);
  Place(window, r.left, r.top, r.right - r.left, height);
}
void SetLeft(const ControlRef& ref, int left) {
  HWND window = Resolve(ref);
  RECT r = PlacedRect(window);
  Place(window, left, r.top, r.right - r.left, r.bottom - r.top);
}
void SetTop(const ControlRef& ref, int top) {
  HWND window = Resolve(ref);
  RECT r = PlacedRect(window);
  Place(window, r.left, top, r.right - r.left, r.bottom - r.top);
}

bool GetDisabled(const ControlRef& ref) {
  HWND window = Resolve(ref);
  return window != nullptr && !IsWindowEnabled(window);
}

void SetDisabled(const ControlRef& ref, bool disabled) {
  HWND window = Resolve(ref);
  if (window != nullptr) EnableWindow(window, disabled ? FALSE : TRUE);
}

void Redraw(const ControlRef& ref) {
  HWND window = Resolve(ref);
  if (window != nullptr) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void SetPicture(const ControlRef& ref, const ByteSet& image) {
  HWND window = Resolve(ref);
  if (window == nullptr) return;
  if (image.empty()) {
    CanvasClear(window);
    return;
  }
  CanvasSetPicture(window, image.data(), image.size());
}

void CanvasWriteText(const ControlRef& ref, int x, int y, const Text& text) {
  HWND window = Resolve(ref);
  if (window != nullptr) CanvasWriteText(window, x, y, text);
}

void Navigate(const ControlRef& ref, const Text& url) {
  HWND window = Resolve(ref);
  if (window != nullptr) BrowserNavigate(window, url);
}

int GetReadyState(const ControlRef& ref) {
  HWND window = Resolve(ref);
  return window == nullptr ? 0 : BrowserReadyState(window);
}

AutomationObject GetDocument(const ControlRef& ref) {
  HWND window = Resolve(ref);
  return window == nullptr ? AutomationObject() : BrowserDocument(window);
}


// ---- Report-view lists

void ListDeleteAll(const ControlRef& ref) { SendMessageA(Resolve(ref), LVM_DELETEALLITEMS, 0, 0); }

int ListRowCount(const ControlRef& ref) {
  HWND list = Resolve(ref);
  return list == nullptr ? 0 : static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

int ListInsertRow(const ControlRef& ref, OptionalArg<Text> first_cell) {
  HWND list = Resolve(ref);
  if (list == nullptr) return -1;
  Text text = first_cell.given ? first_cell.value : Text();
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  // Rows count from 0, so the present row count is the index just past the last row: with 3 rows
  // the new one is asked for at 3.
  item.iItem = ListRowCount(ref);
  item.iSubItem = 0;
  item.pszText = text.data();
  return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

void ListSetCell(const ControlRef& ref, int row, int column, const Text& text) {
  HWND list = Resolve(ref);
  if (list == nullptr) return;
  Text copy = text;
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = copy.data();
  SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

Text ListGetCell(const ControlRef& ref, int row, int column) {
  HWND list = Resolve(ref);
  if (list == nullptr) return Text();
  // Grow until the cell fits: the control copies at most the buffer's size.
  for (std::size_t size = 256; size <= (1u << 24); size *= 4) {
    Text buffer(size, '\0');
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(size);
    LRESULT copied = SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    if (copied < 0) return Text();
    // A result that fills the buffer up to its terminator may have been cut, so it is read again
    // with four times the space. A cell of 255 characters is refused at 256 and returned at 1024;
    // one that still fills 16777216 bytes gives an empty text.
    if (static_cast<std::size_t>(copied) + 1 < size) {
      buffer.resize(static_cast<std::size_t>(copied));
      return buffer;
    }
  }
  return Text();
}

// Returns the first row whose cell equals the text byte for byte, or -1. A missing list has 0 rows
// and so gives -1 as well.
int ListFindRow(const ControlRef& ref, int column, const Text& text) {
  int rows = ListRowCount(ref);
  for (int row = 0; row < rows; ++row)
    if (ListGetCell(ref, row, column) == text) return row;
  return -1;
}

void ListSetColumnWidth(const ControlRef& ref, int column, int width) {
  SendMessageA(Resolve(ref), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0));
}
