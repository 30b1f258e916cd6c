// The real modal message box, shown when no responder answers for the host: its title,
// text and buttons, the owner held while it is up, and the answer of the button pressed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/runtime/gbk.h"
#include "platform/runtime/runtime.h"
#include "platform/win32/input.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32.h"

namespace {

constexpr UINT kLookAtTheBox = WM_APP + 3;

// What the box showed, read from inside its own message loop.
struct SeenBox {
  bool found = false;
  std::string title;
  std::vector<std::string> texts;  // the text, then the button captions
  bool owner_enabled = true;
};
SeenBox seen;
std::string press;  // caption of the button to click, GBK
bool pressed = false;
HWND owner = nullptr;

std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM) {
  seen.texts.push_back(WindowText(child));
  if (seen.texts.back() == press) {
    pressed = true;
    RECT bounds;
    GetWindowRect(child, &bounds);
    const int x = (bounds.left + bounds.right) / 2, y = (bounds.top + bounds.bottom) / 2;
    win32::InjectMouse(win32::MouseAction::move, x, y);
    win32::InjectMouse(win32::MouseAction::down, x, y);
    win32::InjectMouse(win32::MouseAction::up, x, y);
  }
  return TRUE;
}

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kLookAtTheBox) return DefWindowProcA(window, message, wparam, lparam);
  HWND box = FindWindowA("TavrelMessageBox", nullptr);
  if (box == nullptr) {
    PostMessageA(window, kLookAtTheBox, 0, 0);  // not up yet: look again
    return 0;
  }
  seen.found = IsWindowVisible(box) != FALSE;
  seen.title = WindowText(box);
  seen.owner_enabled = IsWindowEnabled(owner) != FALSE;
  EnumChildWindows(box, CollectChild, 0);
  if (!pressed) PostMessageA(box, WM_CLOSE, 0, 0);  // no such button: end the box, the test fails
  return 0;
}

struct BoxCase {
  const char* text;
  const char* title;  // "" for none given
  UINT style;
  const char* press;
  int answer;
  std::vector<const char*> shown;  // title, text, buttons
};

TEST(RealMessageBox, ShowsItsTitleTextAndButtonsAndAnswersWithThePressedOne) {
  display::UseHeadlessDisplay(800, 600);
  WNDCLASSEXA owner_class{};
  owner_class.cbSize = sizeof(owner_class);
  owner_class.lpfnWndProc = OwnerProc;
  owner_class.lpszClassName = "BoxOwner";
  ASSERT_NE(RegisterClassExA(&owner_class), 0);
  owner = CreateWindowExA(0, "BoxOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                          nullptr);
  SetActiveWindow(owner);

  const BoxCase cases[] = {
      {"请输入正确的身份证号", "", MB_OK, "确定", IDOK, {"错误", "请输入正确的身份证号", "确定"}},
      {"发现新版本:1.1是否升级?", "提示", MB_YESNO | MB_ICONQUESTION, "否(N)", IDNO,
       {"提示", "发现新版本:1.1是否升级?", "是(Y)", "否(N)"}},
      {"发现新版本:1.1是否升级?", "提示", MB_YESNO | MB_ICONQUESTION, "是(Y)", IDYES,
       {"提示", "发现新版本:1.1是否升级?", "是(Y)", "否(N)"}},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.press);
    seen = SeenBox();
    pressed = false;
    press = codepage::Utf8ToGbk(c.press);
    // Handled by the box's own loop, once the box is up.
    PostMessageA(owner, kLookAtTheBox, 0, 0);
    const int answer = ShowMessageBox(codepage::Utf8ToGbk(c.text), codepage::Utf8ToGbk(c.title), c.style);
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(answer, c.answer);
    std::vector<std::string> shown = {seen.title};
    shown.insert(shown.end(), seen.texts.begin(), seen.texts.end());
    std::vector<std::string> expected;
    for (const char* text : c.shown) expected.push_back(codepage::Utf8ToGbk(text));
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(seen.owner_enabled) << "the owner takes no input while the box is up";
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(FindWindowA("TavrelMessageBox", nullptr), nullptr) << "the box is gone";
  }
  DestroyWindow(owner);
}

}  // namespace
