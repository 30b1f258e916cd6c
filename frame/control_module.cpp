/*
 * Routes the messages that child controls send to their parent on to handler functions kept in a
 * list of records. Creating a button subclasses its parent with the router procedure and makes a
 * static window whose control ID equals the position of its new record. When a command or
 * notification arrives, the ID picks the record, the code picks the handler, and the message then
 * continues to the procedure the parent had before. The lists count from 1 and must be set up
 * before the first button; records must keep their order, as window IDs refer to it.
 */
#include "frame/control_module.h"

#include "frame/window_classes.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/controls.h"
#include "platform/runtime/gbk.h"

std::unique_ptr<List<ControlRecord>> ControlRecords;
std::unique_ptr<List<HWND>> StaticButtonHandles;
std::unique_ptr<List<HookedParent>> HookedParents;

namespace {

// The list-view label-edit and tooltip notification records, laid out as the system sends them.
struct LabelEditInfo {
  NMHDR hdr;
  LVITEMA item;
};
struct TooltipInfo {
  NMHDR hdr;
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};

int RecordCount() { return ControlRecords ? ControlRecords->Count() : 0; }
// Positions run from 1, so the 0 that FindControl returns for an unknown window is rejected. The
// argument is 64 bits wide so that a large notification ID is not cut down to a valid one before
// the test.
bool IsRecord(std::int64_t n) { return n >= 1 && n <= RecordCount(); }

void CallHandler(ControlHandler handler, std::int64_t value) {
  if (handler == nullptr) return;
  // The value travels in the window argument, so a handler for a column click receives the column
  // number there, not a window. The handler's result is dropped.
  CallWindowProcA(handler, reinterpret_cast<HWND>(static_cast<INT_PTR>(value)), 0, 0, 0);
}

// Static controls need a table of their own because the codes overlap: 1 is STN_DBLCLK from a
// static but CBN_SELCHANGE from a combo box.
ControlHandler StaticCommandHandler(const ControlRecord& record, std::uint32_t code) {
  switch (code) {
    case STN_CLICKED: return record.ClickHandler;
    case STN_DBLCLK: return record.DoubleClickHandler;
    case STN_DISABLE: return record.DisableHandler;
    case STN_ENABLE: return record.EnableHandler;
    default: return nullptr;
  }
}

// The code alone chooses; codes that several kinds of control share take their first row.
ControlHandler OtherCommandHandler(const ControlRecord& record, std::uint32_t code) {
  switch (code) {
    case BN_CLICKED: return record.ClickHandler;
    case BN_SETFOCUS: return record.SetFocusHandler;    // also CBN_EDITUPDATE
    case BN_KILLFOCUS: return record.KillFocusHandler;  // also CBN_DROPDOWN
    case EN_KILLFOCUS: return record.KillFocusHandler;
    case EN_SETFOCUS: return record.SetFocusHandler;
    case EN_CHANGE: return record.ChangeHandler;
    case EN_UPDATE: return record.EditUpdateHandler;
    case CBN_SELENDOK: return record.SelEndOkHandler;
    case CBN_SETFOCUS: return record.SetFocusHandler;    // also LBN_SELCANCEL
    case CBN_KILLFOCUS: return record.KillFocusHandler;  // also LBN_SETFOCUS
    case CBN_CLOSEUP: return record.CloseUpHandler;
    case CBN_DBLCLK: return record.DoubleClickHandler;    // and LBN_DBLCLK
    case CBN_SELCHANGE: return record.SelChangeHandler;   // and LBN_SELCHANGE
    case CBN_EDITCHANGE: return record.KillFocusHandler;  // and LBN_KILLFOCUS
    default: return nullptr;
  }
}

// Menus and accelerators send a zero lparam and are skipped. With wparam 0x00010003 the record is
// 3 and the code 1: the double-click handler if the sender is a static button, otherwise the
// selection-change handler.
void RouteCommand(WPARAM wparam, LPARAM lparam) {
  if (lparam < 1) return;
  std::int64_t n = ControlLowWord(wparam);
  if (!IsRecord(n)) return;
  const ControlRecord& record = (*ControlRecords)[static_cast<int>(n)];
  std::uint32_t code = ControlHighWord(wparam);
  HWND sender = reinterpret_cast<HWND>(lparam);
  CallHandler(IsStaticButton(sender) ? StaticCommandHandler(record, code) : OtherCommandHandler(record, code), 0);
}

void RouteNotify(LPARAM lparam) {
  if (lparam == 0) return;
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lparam);
  std::int64_t n = static_cast<std::int64_t>(header->idFrom);
  if (!IsRecord(n)) return;
  ControlRecord& record = (*ControlRecords)[static_cast<int>(n)];
  // Both views alias the same memory, which holds these larger records just for the matching
  // codes, so read them only inside those cases.
  const auto* list_view = reinterpret_cast<const NMLISTVIEW*>(lparam);
  const auto* label_edit = reinterpret_cast<const LabelEditInfo*>(lparam);
  switch (header->code) {
    case TVN_SELCHANGEDA: CallHandler(record.SelChangeHandler, 0); break;
    case TCN_SELCHANGE: CallHandler(record.SelChangeHandler, 0); break;
    case TCN_SELCHANGING: CallHandler(record.TabChangingHandler, 0); break;
    case NM_DBLCLK: CallHandler(record.DoubleClickHandler, 0); break;
    case NM_CLICK: CallHandler(record.ClickHandler, 0); break;
    case NM_RCLICK: CallHandler(record.RightClickHandler, 0); break;
    case NM_RETURN: CallHandler(record.ReturnHandler, 0); break;
    case NM_SETFOCUS: CallHandler(record.SetFocusHandler, 0); break;
    case NM_KILLFOCUS: CallHandler(record.KillFocusHandler, 0); break;
    case LVN_MARQUEEBEGIN: CallHandler(record.MarqueeBeginHandler, 0); break;
    case LVN_COLUMNCLICK: CallHandler(record.ColumnClickHandler, list_view->iSubItem); break;
    case LVN_BEGINDRAG: CallHandler(record.BeginDragHandler, list_view->iItem); break;
    case LVN_HOTTRACK: CallHandler(record.HotTrackHandler, list_view->iItem); break;
    case LVN_BEGINLABELEDITA: CallHandler(record.BeginLabelEditHandler, label_edit->item.iItem); break;
    case LVN_ENDLABELEDITA: CallHandler(record.EndLabelEditHandler, label_edit->item.iItem); break;
    case TTN_GETDISPINFOA:
      // The tooltip reads this pointer after the router has returned, so it has to point into the
      // record and not at a local copy.
      reinterpret_cast<TooltipInfo*>(lparam)->lpszText = record.TooltipText.data();
      break;
    default: break;
  }
}

// Answers a colour message for one of our controls; false to pass it on.
bool AnswerColour(WPARAM wparam, LPARAM lparam, LRESULT& result) {
  int n = FindControl(reinterpret_cast<HWND>(lparam));
  if (!IsRecord(n)) return false;
  ControlRecord& record = (*ControlRecords)[n];
  // The brush is made at the first colour message and kept in the record, since the system does
  // not free a brush returned here. SetColors drops it when the background changes, and
  // FreeControlGlobals deletes what is left.
  if (record.BackBrush == nullptr) record.BackBrush = CreateSolidBrush(record.Colors.BackColor);
  if (record.BackBrush == nullptr) return false;
  HDC dc = reinterpret_cast<HDC>(wparam);
  SetBkColor(dc, record.Colors.BackColor);
  SetTextColor(dc, record.Colors.TextColor);
  result = reinterpret_cast<LRESULT>(record.BackBrush);
  return true;
}

void RemoveHookedParent(int index) {
  List<HookedParent> kept;
  for (int i = 1; i <= HookedParents->Count(); ++i)
    if (i != index) kept.Append((*HookedParents)[i]);
  *HookedParents = std::move(kept);
}

int HookedParentIndex(HWND window) {
  if (!HookedParents) return 0;
  for (int i = 1; i <= HookedParents->Count(); ++i)
    if ((*HookedParents)[i].Window == window) return i;
  return 0;
}

DWORD AlignmentStyle(int alignment) {
  switch (alignment) {
    case 22: return SS_RIGHT;
    case 21: return SS_LEFT;
    case 20: return SS_CENTER;
    // SS_LEFT is 0, so a zero could not mean an unknown alignment; this value can.
    default: return 0xFFFFFFFFu;
  }
}

}  // namespace

// Needed before the first Create: without the lists HookParent does nothing and Create returns
// null.
void InitControlGlobals() {
  ControlRecords = std::make_unique<List<ControlRecord>>();
  StaticButtonHandles = std::make_unique<List<HWND>>();
  HookedParents = std::make_unique<List<HookedParent>>();
}

void FreeControlGlobals() {
  // Brushes go first, while the records that hold them exist. A window still subclassed afterwards
  // falls through to DefWindowProcA, because PreviousProc finds no entry.
  if (ControlRecords)
    for (ControlRecord& record : *ControlRecords)
      if (record.BackBrush != nullptr) DeleteObject(record.BackBrush);
  ControlRecords.reset();
  StaticButtonHandles.reset();
  HookedParents.reset();
}

void HookParent(HWND parent) {
  if (!HookedParents) return;
  // Only the nearest hooked window of a chain stays subclassed: unhook hooked ancestors.
  List<HWND> ancestors;
  // The topmost window, which has no parent, is not collected and so keeps its hook. For a parent
  // inside panel Q inside frame F, Q is unhooked and F is left as it is.
  for (HWND up = GetParent(parent); up != nullptr; up = GetParent(up))
    if (GetParent(up) != nullptr) ancestors.Append(up);
  for (HWND ancestor : ancestors) {
    int index = HookedParentIndex(ancestor);
    if (index == 0) continue;
    SetWindowLongPtrA(ancestor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>((*HookedParents)[index].ReplacedProc));
    RemoveHookedParent(index);
  }
  // Hooking twice would save ControlRouterProc as its own predecessor, and the router would then
  // call itself without end.
  if (HookedParentIndex(parent) != 0) return;
  HookedParent entry{parent, reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC))};
  SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlRouterProc));
  HookedParents->Append(entry);
}

// Handlers for commands and notifications run before the replaced procedure sees the message. A
// colour message ends here once it is answered, as the brush is the result.
LRESULT CALLBACK ControlRouterProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
      LRESULT brush = 0;
      if (AnswerColour(wparam, lparam, brush)) return brush;
      break;
    }
    case WM_COMMAND: RouteCommand(wparam, lparam); break;
    case WM_NOTIFY: RouteNotify(lparam); break;
    default: break;
  }
  WNDPROC previous = PreviousProc(window);
  if (previous != nullptr) return CallWindowProcA(previous, window, message, wparam, lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

int FindControl(HWND window) {
  for (int i = 1; i <= RecordCount(); ++i)
    if ((*ControlRecords)[i].Window == window) return i;
  return 0;
}

bool IsStaticButton(HWND window) { return StaticButtonHandles && StaticButtonHandles->Contains(window); }

WNDPROC PreviousProc(HWND window) {
  int index = HookedParentIndex(window);
  return index == 0 ? nullptr : (*HookedParents)[index].ReplacedProc;
}

std::uint32_t ControlLowWord(std::uint64_t value) { return static_cast<std::uint32_t>(value & 0xFFFF); }
std::uint32_t ControlHighWord(std::uint64_t value) { return static_cast<std::uint32_t>((value >> 16) & 0xFFFF); }

// The old font is deleted after WM_SETFONT, because the control uses it until then. It must
// therefore belong to this control alone. A control on the system font reports null, and nothing
// is deleted.
void SetControlFont(HWND window, const Text& face_name, OptionalArg<int> height) {
  HGDIOBJ previous = reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0));
  HFONT font = CreateFontA(height.Or(20), 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, GB2312_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face_name.c_str());
  SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (previous != nullptr) DeleteObject(previous);
}

Text BlankText(int count) {
  if (count <= 0) return Text();
  return Text(static_cast<std::size_t>(count), ' ');
}

// ---- StaticButton

void StaticButton::Destroy() {
  // Forgets the window without destroying it. The record stays in the list, so later records keep
  // their positions.
  Window = nullptr;
  Left = Top = Width = Height = ControlId = 0;
}

bool StaticButton::Visible(OptionalArg<bool> show) {
  if (!show.given) return IsWindowVisible(Window) != FALSE;
  ShowWindow(Window, show.value ? SW_SHOW : SW_HIDE);
  VisibleFlag = show.value ? 1 : 0;
  UpdateWindow(Window);
  return VisibleFlag == 1;
}

void StaticButton::SetState(int left, int top, int width, int height, int visible, HWND window, int control_id) {
  Left = left;
  Top = top;
  Width = width;
  Height = height;
  VisibleFlag = visible;
  Window = window;
  ControlId = control_id;
}

bool StaticButton::Exists() const { return Window != nullptr && IsWindow(Window) != FALSE; }

Text StaticButton::WindowText(OptionalArg<Text> text) {
  if (!text.given) return ReadWindowText();
  if (text.value.empty()) return Text();
  SetWindowTextA(Window, text.value.c_str());
  return text.value;
}

// Omitted arguments fall back on the stored geometry: a button created with the defaults and moved
// with left 10 alone goes to (10, 0) at 80 by 32.
void StaticButton::Move(OptionalArg<int> left, OptionalArg<int> top, OptionalArg<int> width,
                        OptionalArg<int> height) {
  if (left.given) Left = left.value;
  if (top.given) Top = top.value;
  if (width.given) Width = width.value;
  if (height.given) Height = height.value;
  MoveWindow(Window, Left, Top, Width, Height, TRUE);
}

int StaticButton::GetWidth() {
  // Zeroed so that a failed GetWindowRect gives 0. The measured width is stored, so a later Move
  // uses it.
  RECT rect{};
  GetWindowRect(Window, &rect);
  Width = rect.right - rect.left;
  return Width;
}

int StaticButton::GetHeight() {
  RECT rect{};
  GetWindowRect(Window, &rect);
  Height = rect.bottom - rect.top;
  return Height;
}

int StaticButton::SetIndex(int number) {
  RecordIndex = number;
  return number;
}

// A pointer to member picks the field, so the four setters share one range check. A null result
// for a non-null handler means that no record was there to take it.
ControlHandler StaticButton::StoreHandler(ControlHandler ControlRecord::*slot, ControlHandler handler) {
  if (!IsRecord(RecordIndex)) return nullptr;
  (*ControlRecords)[RecordIndex].*slot = handler;
  return handler;
}

ControlHandler StaticButton::OnClick(ControlHandler handler) {
  return StoreHandler(&ControlRecord::ClickHandler, handler);
}
ControlHandler StaticButton::OnDoubleClick(ControlHandler handler) {
  return StoreHandler(&ControlRecord::DoubleClickHandler, handler);
}
ControlHandler StaticButton::OnDisable(ControlHandler handler) {
  return StoreHandler(&ControlRecord::DisableHandler, handler);
}
ControlHandler StaticButton::OnEnable(ControlHandler handler) {
  return StoreHandler(&ControlRecord::EnableHandler, handler);
}

HWND StaticButton::Create(HWND parent, OptionalArg<Text> text, OptionalArg<int> x, OptionalArg<int> y,
                          OptionalArg<int> width, OptionalArg<int> height, OptionalArg<int> alignment) {
  HookParent(parent);
  const Text caption = text.given ? text.value : GBK("按钮");
  const int left = x.Or(0), top = y.Or(0), w = width.Or(80), h = height.Or(32);
  // The ID is fixed before the record exists and must equal the position that Append will give it:
  // with two records, the new button is 3.
  RecordId = RecordCount() + 1;
  DWORD align_style = AlignmentStyle(alignment.Or(22));
  if (align_style == 0xFFFFFFFFu || !ControlRecords) return nullptr;
  // Without SS_NOTIFY a static control sends its parent no click codes.
  DWORD style = align_style | WS_GROUP | SS_NOTIFY | WS_CHILD | WS_VISIBLE;
  HWND window = CreateWindowExA(0, "Static", caption.c_str(), style, left, top, w, h, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(RecordId)), ModuleInstance, nullptr);
  if (window == nullptr) return nullptr;
  // Appended after the window is made, so a failed creation leaves no empty record behind.
  ControlRecords->Append(ControlRecord{});
  SetIndex(RecordId);
  SetState(left, top, w, h, 1, window, RecordId);
  SetColors(GetSysColor(COLOR_BTNFACE), COLORREF{0});
  ControlRecord& record = (*ControlRecords)[RecordId];
  record.Window = window;
  record.ControlId = RecordId;
  SetControlFont(window, GBK("宋体"), 12);
  StaticButtonHandles->Append(window);
  return window;
}

bool StaticButton::SetColors(OptionalArg<COLORREF> background, OptionalArg<COLORREF> text_colour) {
  COLORREF back = background.given ? background.value : GetSysColor(COLOR_BTNFACE);
  COLORREF fore = text_colour.Or(0);
  if (IsRecord(RecordId)) {
    ControlRecord& record = (*ControlRecords)[RecordId];
    // Dropping the brush makes AnswerColour create one in the new colour at the repaint requested
    // below; a change of text colour alone keeps it.
    if (back != record.Colors.BackColor && record.BackBrush != nullptr) {
      DeleteObject(record.BackBrush);
      record.BackBrush = nullptr;
    }
    record.Colors = {back, fore};
  }
  if (Window == nullptr) return false;
  return InvalidateRect(Window, nullptr, TRUE) != FALSE;
}

Text StaticButton::ReadWindowText() {
  int length = GetWindowTextLengthA(Window);
  Text buffer = BlankText(length);
  if (buffer.empty()) return Text();
  // The size counts the terminating zero, so 4 bytes of caption need 5. Building the result from
  // c_str cuts it at the first zero, as GetWindowTextLengthA may report more than the caption
  // holds.
  GetWindowTextA(Window, buffer.data(), length + 1);
  return Text(buffer.c_str());
}
