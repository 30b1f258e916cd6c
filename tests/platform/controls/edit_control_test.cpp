/*
 * Drives edit controls with sent messages and injected input, then reads back their text,
 * selection, caret, scroll position, focus, colours and the notifications their parent got.
 * Messages sent to a handle reach that control directly, while injected keys, mouse and wheel name
 * no control and have to be pumped before a result is read. Offsets and limits count bytes, so a
 * double-byte GBK character takes two and a line break takes two. Several tests build on the text
 * and selection their earlier steps left, so the order of steps within a test matters.
 */
#include <gtest/gtest.h>

#include <random>

#include "controls_fixture.h"
#include "platform/controls/text_layout.h"
#include "platform/runtime/gbk.h"

namespace controls_test {
namespace {

class EditTest : public ControlsTest {
 protected:
  // A limit of 0 sends no EM_LIMITTEXT, so the box keeps the limit it was created with. The box is
  // 200 by 60, which the pixel, drag and wrapping tests rely on.
  HWND MakeEdit(DWORD style = 0, int limit = 0, DWORD ex_style = WS_EX_CLIENTEDGE) {
    HWND edit = Make(WC_EDITA, "", style, 10, 10, 200, 60, 7, nullptr, ex_style);
    if (limit) SendMessageA(edit, EM_LIMITTEXT, limit, 0);
    return edit;
  }
};

TEST_F(EditTest, TypingStopsAtTheLimitInBytes) {
  struct Case {
    int limit;
    std::string typed;
    std::string kept;
  };
  // In the last row six characters need 12 bytes against a limit of 11. Five of them take 10, and
  // the byte left over stays unused because half a character must not be stored.
  const std::vector<Case> cases = {
      {11, "138001380001234", "13800138000"},
      {4, "010123", "0101"},
      {7, "87654321", "8765432"},
      {0, "192.168.100.200 and more", "192.168.100.200 and more"},
      {4, "abc" + GBK("中"), "abc"},               // the double-byte character would cross the limit
      {4, "ab" + GBK("中") + "c", "ab" + GBK("中")},  // fits exactly, then nothing more
      {11, GBK("北京市海淀区"), GBK("北京市海淀")},
  };
  for (const Case& c : cases) {
    HWND edit = MakeEdit(ES_AUTOHSCROLL, c.limit);
    Type(edit, c.typed);
    EXPECT_EQ(TextOf(edit), c.kept) << "limit " << c.limit;
    DestroyWindow(edit);
  }
  // Checked once after all the cases, so it shows that at least one refusal was reported, not one
  // for each case.
  EXPECT_FALSE(CommandsWithCode(EN_MAXTEXT).empty());
}

TEST_F(EditTest, DoubleByteCharacterInOneMessage) {
  HWND edit = MakeEdit();
  const std::string zhong = GBK("中");
  // The lead byte goes in the high half. The casts matter where char is signed: a byte of 0x80 or
  // more would otherwise extend its sign over the upper bits.
  const auto packed = (static_cast<unsigned char>(zhong[0]) << 8) | static_cast<unsigned char>(zhong[1]);
  SendMessageA(edit, WM_CHAR, packed, 1);
  EXPECT_EQ(TextOf(edit), zhong);
}

TEST_F(EditTest, ReadOnlyRefusesTypingButSelects) {
  HWND edit = MakeEdit(ES_MULTILINE | ES_READONLY | WS_VSCROLL, 0, 0);
  SetWindowTextA(edit, "places");
  // Backspace arrives as a character and Delete as a key press, so the two ways of erasing are
  // each tried against the read-only state.
  Type(edit, "xy\b\b");
  SendMessageA(edit, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(TextOf(edit), "places");
  SendMessageA(edit, EM_SETSEL, 1, 3);
  DWORD begin = 0;
  DWORD end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&begin), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(begin, 1u);
  EXPECT_EQ(end, 3u);
  // The program may still write it; a writable box takes typing.
  SendMessageA(edit, EM_SETREADONLY, FALSE, 0);
  // With everything selected the typed text replaces "places" rather than being inserted into it.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  Type(edit, "ok");
  EXPECT_EQ(TextOf(edit), "ok");
}

TEST_F(EditTest, EnterBreaksLinesOnlyInMultiLineBoxes) {
  struct Case {
    DWORD style;
    std::string text;
    int lines;
  };
  const std::vector<Case> cases = {
      {ES_MULTILINE | ES_AUTOVSCROLL, "ab\r\ncd", 2},
      {ES_AUTOHSCROLL, "abcd", 1},
  };
  for (const Case& c : cases) {
    HWND edit = MakeEdit(c.style);
    // The same keystrokes go to both styles: a multi-line box stores the Enter as two bytes, CR
    // and LF, and a single-line box drops it.
    Type(edit, "ab\rcd");
    EXPECT_EQ(TextOf(edit), c.text);
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), c.lines);
    DestroyWindow(edit);
  }
}

TEST_F(EditTest, MultiLineWrapsWordsAndHonoursCrLf) {
  HWND edit = MakeEdit(ES_MULTILINE | WS_VSCROLL);
  SetWindowTextA(edit, "first\r\nsecond line that is much too long to fit in two hundred pixels of box");
  // The text has one hard break, which alone gives two lines, so a third line can come only from
  // wrapping.
  EXPECT_GT(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 1, 0), 7);
  // EM_LINELENGTH takes a character offset, not a line number. Offset 0 lies in the first line,
  // whose length leaves out the line break.
  EXPECT_EQ(SendMessageA(edit, EM_LINELENGTH, 0, 0), 5);
}

TEST_F(EditTest, SelectionIsReplacedByTypingAndByReplaceSel) {
  HWND edit = MakeEdit();
  SetWindowTextA(edit, "hello world");
  SendMessageA(edit, EM_SETSEL, 0, 5);
  Type(edit, "J");
  EXPECT_EQ(TextOf(edit), "J world");
  // In "J world" offset 2 is the start of "world", and -1 extends the selection to the end of the
  // text.
  SendMessageA(edit, EM_SETSEL, 2, -1);
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("there"));
  EXPECT_EQ(TextOf(edit), "J there");
  SendMessageA(edit, WM_CHAR, 0x01, 0);  // Ctrl+A
  Type(edit, "\b");
  EXPECT_EQ(TextOf(edit), "");
  EXPECT_FALSE(CommandsWithCode(EN_CHANGE).empty());
}

TEST_F(EditTest, ReplaceSelPutsTheCaretAfterTheCharacterItsBytesJoin) {
  HWND edit = MakeEdit(ES_MULTILINE);
  SetWindowTextA(edit, "a\nb");
  SendMessageA(edit, EM_SETSEL, 1, 1);
  // Inserting the CR at offset 1 turns "a\nb" into "a\r\nb". A caret placed just after the
  // inserted byte would be at 2, inside the line break, so it has to move on to 3.
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r"));
  DWORD begin = 0;
  DWORD end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&begin), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(begin, 3u);
  EXPECT_EQ(end, 3u);
  Type(edit, "\b");
  EXPECT_EQ(TextOf(edit), "ab") << "one backspace takes the whole line break";
}

TEST_F(EditTest, CopyCutAndPaste) {
  HWND source = MakeEdit(ES_MULTILINE | ES_READONLY, 0, 0);
  SetWindowTextA(source, ("010\r\n" + GBK("北京")).c_str());
  SendMessageA(source, EM_SETSEL, 0, -1);
  SendMessageA(source, WM_CHAR, 0x03, 0);  // Ctrl+C works on a read-only box
  SendMessageA(source, WM_CHAR, 0x18, 0);  // Ctrl+X does not cut from it
  EXPECT_EQ(TextOf(source), "010\r\n" + GBK("北京"));

  // The clipboard's first line is "010". A limit of 2 cuts it to "01", and the second line never
  // enters a single-line box.
  HWND single = MakeEdit(ES_AUTOHSCROLL, 2);
  SendMessageA(single, WM_CHAR, 0x16, 0);  // Ctrl+V: the first line, within the limit
  EXPECT_EQ(TextOf(single), "01");
  HWND multi = MakeEdit(ES_MULTILINE);
  SendMessageA(multi, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(multi), "010\r\n" + GBK("北京"));
  SendMessageA(multi, EM_SETSEL, 0, 3);
  // The cut replaces the clipboard with "010", which the last paste below uses.
  SendMessageA(multi, WM_CUT, 0, 0);
  EXPECT_EQ(TextOf(multi), "\r\n" + GBK("北京"));
  // The two selected bytes are given up before the limit is applied, so there is room for "01"
  // again.
  SendMessageA(single, EM_SETSEL, 0, -1);
  SendMessageA(single, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(single), "01");
}

TEST_F(EditTest, BackspaceAndArrowsStepOverWholeCharacters) {
  HWND edit = MakeEdit();
  SetWindowTextA(edit, ("a" + GBK("中文")).c_str());
  // Offset 5 is the end of the text: one byte for "a" and two for each of the two characters.
  SendMessageA(edit, EM_SETSEL, 5, 5);
  Type(edit, "\b");
  EXPECT_EQ(TextOf(edit), "a" + GBK("中"));
  // The caret steps from 3 to 1, over both bytes of the character, so the "b" lands between it and
  // the "a".
  SendMessageA(edit, WM_KEYDOWN, VK_LEFT, 0);
  Type(edit, "b");
  EXPECT_EQ(TextOf(edit), "ab" + GBK("中"));
}

TEST_F(EditTest, ClickFocusesAndNotifies) {
  HWND edit = MakeEdit();
  Click(edit, 20, 10);
  EXPECT_EQ(GetFocus(), edit);
  ASSERT_FALSE(CommandsWithCode(EN_SETFOCUS).empty());
  EXPECT_EQ(CommandsWithCode(EN_SETFOCUS)[0].from, edit);
  // The injected text names no window, so it reaches the box only if the click really moved the
  // focus there.
  win32::InjectText("42");
  Pump();
  EXPECT_EQ(TextOf(edit), "42");
}

TEST_F(EditTest, ShiftArrowsAndMouseDragSelect) {
  HWND edit = MakeEdit();
  SetWindowTextA(edit, "abcdef");
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 6, 6);
  // WM_KEYDOWN does not say whether Shift is down, so the modifier has to be injected as a key of
  // its own and stay down around the others.
  win32::InjectKey(VK_SHIFT, true);
  win32::InjectKey(VK_LEFT, true);
  win32::InjectKey(VK_LEFT, false);
  win32::InjectKey(VK_HOME, true);
  win32::InjectKey(VK_HOME, false);
  win32::InjectKey(VK_SHIFT, false);
  Pump();
  // Starting both at 9, beyond the text, makes an EM_GETSEL that writes nothing fail the checks.
  // The anchor stays at 6 while Left and Home take the other end to 5 and then 0.
  DWORD begin = 9;
  DWORD end = 9;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&begin), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(begin, 0u);
  EXPECT_EQ(end, 6u);

  Drag(edit, {3, 10}, {190, 10});
  win32::InjectText("Z");
  Pump();
  EXPECT_EQ(TextOf(edit), "Z");
}

TEST_F(EditTest, ScrollBarMovesByArrowAndWheel) {
  HWND edit = MakeEdit(ES_MULTILINE | WS_VSCROLL);
  std::string text;
  for (int line = 0; line < 30; ++line) text += "line " + std::to_string(line) + "\r\n";
  SetWindowTextA(edit, text.c_str());
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  RECT client{};
  GetClientRect(edit, &client);
  // The scroll bar lies inside the client rectangle here, so its arrows are reached with client
  // coordinates measured from the right edge.
  Click(edit, client.right - 8, client.bottom - 6);  // the down arrow
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
  POINT centre = {50, 30};
  ClientToScreen(edit, &centre);
  // The wheel position is in screen coordinates. One notch towards the user scrolls three lines,
  // from 1 to 4.
  win32::InjectWheel(centre.x, centre.y, -WHEEL_DELTA);
  Pump();
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
  Click(edit, client.right - 8, 6);  // the up arrow
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 3);

  // Held down, the arrow keeps scrolling until released.
  POINT arrow = {client.right - 8, client.bottom - 6};
  ClientToScreen(edit, &arrow);
  win32::InjectMouse(win32::MouseAction::move, arrow.x, arrow.y);
  win32::InjectMouse(win32::MouseAction::down, arrow.x, arrow.y);
  // Until the repeat has scrolled on past the press's own line, however late it comes.
  for (int i = 0; i < 3000 && SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0) < 5; ++i) win32::RunMessagesFor(10);
  win32::InjectMouse(win32::MouseAction::up, arrow.x, arrow.y);
  Pump();
  const auto held_line = SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GE(held_line, 5);  // the press itself gives 4; the timer gives more
  // Messages run on after the release, so a repeat timer left alive would change the line.
  win32::RunMessagesFor(200);
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), held_line);
}

TEST_F(EditTest, TabMovesBetweenTabStopsAndSelectsTheBox) {
  HWND first = Make(WC_EDITA, "one", WS_TABSTOP | ES_AUTOHSCROLL, 10, 10, 100, 20, 1, nullptr, WS_EX_CLIENTEDGE);
  Make(WC_STATICA, "label", 0, 10, 40, 100, 20, 2);
  HWND button = Make(WC_BUTTONA, "go", WS_TABSTOP, 10, 70, 60, 24, 3);
  HWND second = Make(WC_EDITA, "two", WS_TABSTOP | ES_AUTOHSCROLL, 10, 100, 100, 20, 4, nullptr, WS_EX_CLIENTEDGE);
  SetFocus(first);
  // The key goes straight to the control, with no dialog message loop in between, so the control
  // itself must find the next tab stop. The label has no WS_TABSTOP and is passed over.
  SendMessageA(first, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(GetFocus(), button);
  SendMessageA(button, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(GetFocus(), second);
  Type(second, "X");  // the whole text was selected on arrival
  EXPECT_EQ(TextOf(second), "X");
  SendMessageA(second, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(GetFocus(), first);  // round again
}

TEST_F(EditTest, RandomInputKeepsTheLimitAndWholeCharacters) {
  HWND edit = MakeEdit(ES_MULTILINE | WS_VSCROLL, 40);
  SetFocus(edit);
  // A fixed seed repeats the same steps on every run, so the step number in a failure message can
  // be reached again.
  std::mt19937 random(7);
  const UINT keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_DELETE};
  for (int step = 0; step < 3000; ++step) {
    switch (random() % 5) {
      case 0:
        SendMessageA(edit, WM_KEYDOWN, keys[random() % std::size(keys)], 0);
        break;
      case 1:
        // Offsets run from -5 to 44, which covers negative ones, reversed pairs and ones past the
        // 40-byte limit.
        SendMessageA(edit, EM_SETSEL, static_cast<int>(random() % 50) - 5, static_cast<int>(random() % 50) - 5);
        break;
      case 2: {
        // Points run from -10 to 209 across and -10 to 69 down, so some fall outside the 200 by 60
        // box on each side.
        POINT point = {static_cast<LONG>(random() % 220) - 10, static_cast<LONG>(random() % 80) - 10};
        SendMessageA(edit, random() % 2 ? WM_LBUTTONDOWN : WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
        SendMessageA(edit, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
        break;
      }
      default:
        SendMessageA(edit, WM_CHAR, random() % 256, 0);  // any byte, lone lead bytes included
        break;
    }
    const std::string text = TextOf(edit);
    ASSERT_LE(text.size(), 40u) << "step " << step;
    DWORD begin = 0;
    DWORD end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&begin), reinterpret_cast<LPARAM>(&end));
    // Snapping leaves an offset alone only when it already starts a character, so equality means
    // neither end of the selection splits a character or a line break.
    ASSERT_EQ(controls::SnapToCharStart(text, begin), begin) << "step " << step;
    ASSERT_EQ(controls::SnapToCharStart(text, end), end) << "step " << step;
  }
  Pump();
}

TEST_F(EditTest, InputBoxIsWhiteInsideASunkenBorder) {
  HWND input = MakeEdit(ES_AUTOHSCROLL, 0, WS_EX_CLIENTEDGE);
  EXPECT_EQ(PixelOf(input, 100, 30), RGB(255, 255, 255));
  // Window coordinates include the border: the first pixel is the sunken edge's dark corner, and
  // 199, 59 is the light corner opposite.
  EXPECT_EQ(PixelOf(input, 0, 0), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(PixelOf(input, 199, 59), GetSysColor(COLOR_3DHIGHLIGHT));
  HWND display_box = Make(WC_EDITA, "", ES_MULTILINE, 10, 100, 200, 60, 8);
  EXPECT_EQ(PixelOf(display_box, 100, 30), GetSysColor(COLOR_BTNFACE));
}

}  // namespace
}  // namespace controls_test
