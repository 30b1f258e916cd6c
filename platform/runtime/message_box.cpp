// Modal message boxes. A host without a screen answers them through a responder;
// otherwise a real box is shown and a nested message loop runs until it is answered.
#include <algorithm>
#include <vector>

#include "platform/runtime/gbk.h"
#include "platform/runtime/loaded_windows.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_hooks.h"
#include "platform/controls/controls.h"
#include "platform/win32/win32.h"

namespace {

// ShowMessageBox asks the responder if one is set; otherwise ShowRealBox builds a popup window,
// runs its own message loop and returns the id of the chosen answer. The loop and the window
// procedure share one BoxState, which lives on ShowRealBox's stack and reaches BoxProc through the
// window's user data. On an answer BoxProc just records it and sets done; the loop sees this after
// the dispatch, and ShowRealBox then destroys the box. ButtonsFor, DefaultAnswer and CloseAnswer
// derive buttons and answers from the style bits.
const char kBoxClass[] = "TavrelMessageBox";
const int kTitleHeight = 24;
const int kButtonWidth = 72;
const int kButtonHeight = 24;

runtime::MessageBoxResponder& Responder() {
  static runtime::MessageBoxResponder responder;
  return responder;
}

struct BoxState {
  int answer = 0;
  bool done = false;
  Text title;
  UINT style = 0;
  int default_answer = IDOK;
};

struct ButtonChoice {
  int id;
  Text caption;
};

std::vector<ButtonChoice> ButtonsFor(UINT style) {
  switch (style & 0x0F) {
    case MB_OKCANCEL:
      return {{IDOK, GBK("确定")}, {IDCANCEL, GBK("取消")}};
    case MB_YESNO:
      return {{IDYES, GBK("是(Y)")}, {IDNO, GBK("否(N)")}};
    case MB_YESNOCANCEL:
      return {{IDYES, GBK("是(Y)")}, {IDNO, GBK("否(N)")}, {IDCANCEL, GBK("取消")}};
    default:
      return {{IDOK, GBK("确定")}};
  }
}

int DefaultAnswer(UINT style) {
  std::vector<ButtonChoice> buttons = ButtonsFor(style);
  // The size test keeps the index in range for a box with one button: MB_YESNO with MB_DEFBUTTON2
  // gives IDNO, while MB_OK with it still gives IDOK.
  std::size_t index = (style & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
  return buttons[index].id;
}

// The answer a box gives when it is closed without a button.
int CloseAnswer(UINT style) {
  switch (style & 0x0F) {
    case MB_YESNO:
      return IDNO;
    case MB_OK:
      return IDOK;
    default:
      return IDCANCEL;
  }
}

COLORREF IconColour(UINT style) {
  switch (style & 0xF0) {
    case MB_ICONHAND:
      return RGB(200, 40, 40);
    case MB_ICONQUESTION:
    case MB_ICONINFORMATION:
      return RGB(40, 100, 200);
    case MB_ICONEXCLAMATION:
      return RGB(230, 170, 20);
    default:
      return 0;
  }
}

const char* IconGlyph(UINT style) {
  switch (style & 0xF0) {
    case MB_ICONHAND:
      return "X";
    case MB_ICONQUESTION:
      return "?";
    case MB_ICONEXCLAMATION:
      return "!";
    case MB_ICONINFORMATION:
      return "i";
    default:
      return nullptr;
  }
}

void PaintBox(HWND window, BoxState* state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  RECT title_rect{0, 0, client.right, kTitleHeight};
  HBRUSH title_brush = CreateSolidBrush(RGB(60, 110, 180));
  FillRect(dc, &title_rect, title_brush);
  DeleteObject(title_brush);
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT title_text = {8, 0, client.right - 8, kTitleHeight};
  DrawTextA(dc, state->title.c_str(), static_cast<int>(state->title.size()), &title_text,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (const char* glyph = IconGlyph(state->style)) {
    HBRUSH icon_brush = CreateSolidBrush(IconColour(state->style));
    RECT icon_rect{16, kTitleHeight + 16, 48, kTitleHeight + 48};
    FillRect(dc, &icon_rect, icon_brush);
    DeleteObject(icon_brush);
    DrawTextA(dc, glyph, 1, &icon_rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  HBRUSH border = CreateSolidBrush(RGB(60, 110, 180));
  FrameRect(dc, &client, border);
  DeleteObject(border);
  // The device context must get its own font back before EndPaint; the stock font is shared and is
  // not deleted.
  SelectObject(dc, old_font);
  EndPaint(window, &paint);
}

LRESULT CALLBACK BoxProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The pointer is null until WM_NCCREATE has stored it, and a window can get messages before
  // that, so the cases that use it test it first.
  auto* state = reinterpret_cast<BoxState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_PAINT:
      if (state != nullptr) {
        PaintBox(window, state);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      if (GET_Y_LPARAM(lparam) < kTitleHeight) {
        // The box has no caption of its own, so a press in the painted title strip is passed on as
        // a caption press, which lets Windows move the window.
        ReleaseCapture();
        SendMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, lparam);
        return 0;
      }
      break;
    case WM_COMMAND:
      if (state != nullptr && HIWORD(wparam) == BN_CLICKED) {
        // The buttons were created with their answer as control id, so the low word is the result.
        state->answer = LOWORD(wparam);
        state->done = true;
        return 0;
      }
      break;
    case WM_KEYDOWN:
      if (state != nullptr && (wparam == VK_RETURN || wparam == VK_ESCAPE)) {
        // For keys that reach the box itself, Return gives the default button's id and Escape the
        // same answer as closing, such as IDNO for MB_YESNO.
        state->answer = wparam == VK_RETURN ? state->default_answer : CloseAnswer(state->style);
        state->done = true;
        return 0;
      }
      break;
    case WM_CLOSE:
      if (state != nullptr) {
        state->answer = CloseAnswer(state->style);
        state->done = true;
      }
      // Returning here keeps DefWindowProcA from destroying the window; ShowRealBox does that once
      // its loop has ended.
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

SIZE MeasureText(const Text& text, int max_width) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT bounds{0, 0, max_width, 0};
  // DT_CALCRECT draws nothing; it only fits bounds to the text, with lines wrapped at max_width
  // and the height growing as needed.
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &bounds, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old_font);
  ReleaseDC(nullptr, dc);
  return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

int ShowRealBox(const Text& text, const Text& title, UINT style) {
  runtime::RegisterFaceColouredClass(kBoxClass, BoxProc);
  BoxState state;
  state.title = title;
  state.style = style;
  state.default_answer = DefaultAnswer(style);
  std::vector<ButtonChoice> buttons = ButtonsFor(style);

  const int text_left = IconGlyph(style) != nullptr ? 64 : 16;
  SIZE text_size = MeasureText(text, 360);
  // There is a gap of 8 between buttons and none after the last: two buttons take 2 * 80 - 8 =
  // 152.
  int buttons_width = static_cast<int>(buttons.size()) * (kButtonWidth + 8) - 8;
  int width = std::max(text_left + text_size.cx + 16, buttons_width + 32);
  width = std::max(width, 200);
  // The text row is at least 32 high, the height of the icon. For a text of 100 by 13 with an icon
  // and two buttons, the height is 24 + 16 + 32 + 16 + 24 + 12 = 124, and the width is the larger
  // of 64 + 100 + 16 = 180 and 152 + 32 = 184, raised to 200.
  int height = kTitleHeight + 16 + std::max<int>(text_size.cy, 32) + 16 + kButtonHeight + 12;
  int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;

  HWND owner = GetActiveWindow();
  HWND box = CreateWindowExA(WS_EX_TOPMOST, kBoxClass, title.c_str(), WS_POPUP, left, top, width, height, owner,
                             nullptr, GetModuleHandleA(nullptr), &state);
  if (box == nullptr) return DefaultAnswer(style);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HWND label = CreateWindowExA(0, "Static", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, text_left,
                               kTitleHeight + 16 + (text_size.cy < 32 ? (32 - text_size.cy) / 2 : 0), text_size.cx + 8,
                               text_size.cy, box, nullptr, GetModuleHandleA(nullptr), nullptr);
  SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  int x = (width - buttons_width) / 2;
  HWND default_button = nullptr;
  for (const ButtonChoice& choice : buttons) {
    bool is_default = choice.id == state.default_answer;
    HWND button = CreateWindowExA(0, "Button", choice.caption.c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | (is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x,
                                  height - kButtonHeight - 12, kButtonWidth, kButtonHeight, box,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(choice.id)), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (is_default) default_button = button;
    x += kButtonWidth + 8;
  }

  // Modal: the owner takes no input while the box is up.
  bool owner_was_enabled = owner != nullptr && IsWindowEnabled(owner);
  // An owner that was already disabled, for instance by an outer box, is left so and is not
  // enabled at the end.
  if (owner_was_enabled) EnableWindow(owner, FALSE);
  ShowWindow(box, SW_SHOW);
  SetFocus(default_button != nullptr ? default_button : box);
  MSG message;
  while (!state.done && !ProgramEnded()) {
    int got = GetMessageA(&message, nullptr, 0, 0);
    if (got <= 0) {
      // The program is ending: give the quit back to the outer loop.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // The owner must be enabled before the box goes; a disabled window cannot take activation, and
  // Windows could hand it to another one.
  if (owner_was_enabled) EnableWindow(owner, TRUE);
  DestroyWindow(box);
  if (owner != nullptr && IsWindow(owner)) SetActiveWindow(owner);
  // A loop that ended without an answer, because the program is quitting, reports the same as
  // closing the box.
  return state.done ? state.answer : CloseAnswer(style);
}

}  // namespace

namespace runtime {
void SetMessageBoxResponder(MessageBoxResponder responder) { Responder() = std::move(responder); }
}  // namespace runtime

int ShowMessageBox(const Text& text, const Text& title, UINT style) {
  // An absent title shows as the system's "error" caption.
  const Text shown_title = title.empty() ? GBK("错误") : title;
  // The responder gets the title just as the caller gave it, so an absent one arrives empty; the
  // substitute caption is for the real box.
  if (Responder()) return Responder()(text, title, style);
  return ShowRealBox(text, shown_title, style);
}
