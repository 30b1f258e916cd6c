// tavrel-driver: runs the real program headless and takes commands on standard input,
// one per line, fields separated by TAB, texts in UTF-8. Every answer ends with a line ".".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "frame/skin_frame.h"
#include "platform/controls/commctrl.h"
#include "platform/display/display.h"
#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_hooks.h"
#include "platform/win32/codepage.h"
#include "platform/win32/input.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/surface.h"
#include "platform/win32/win32.h"

namespace {

// One message box the program tried to show, as kept for the 'boxes' command. The style stays the
// raw flag word.
struct ShownBox {
  Text title;
  Text text;
  UINT style;
};

// Ids queued by 'answer', oldest first. Each message box takes one off the front; with none left,
// DefaultAnswer decides.
std::deque<int> answers;
std::vector<ShownBox> boxes;
// Grows for the whole run: 'opened' does not empty it, so each call lists the URLs from the start
// again, unlike 'boxes'.
std::vector<Text> opened_urls;
// Set once and never reset, so a second 'start' is refused. Quit also reads it, to know whether
// there can be a window to close.
bool started = false;

// Texts of the program are GBK bytes while the driver speaks UTF-8, so each text is converted once
// on its way in or out.
std::string Utf8(const Text& gbk) { return codepage::GbkToUtf8(gbk); }
Text Gbk(const std::string& utf8) { return codepage::Utf8ToGbk(utf8); }

// One answer per line: line breaks inside texts are written as \r and \n.
std::string OneLine(const std::string& text) {
  // A TAB is escaped as well, because Rows and Boxes put a raw TAB between their fields.
  std::string line;
  for (char c : text) {
    if (c == '\r') line += "\\r";
    else if (c == '\n') line += "\\n";
    else if (c == '\t') line += "\\t";
    else line += c;
  }
  return line;
}

// The low four bits of the style name the button set, the bits above them the default button.
// MB_YESNO with MB_DEFBUTTON2 is 0x104: 0x104 & 0x0F is 4, the yes/no set, and the second button
// being the default gives IDNO. Sets without a case here are answered with IDOK.
int DefaultAnswer(UINT style) {
  switch (style & 0x0F) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return (style & MB_DEFBUTTON2) ? IDNO : IDYES;
    default:
      return IDOK;
  }
}

// Handling a message may post another, so one pass is not enough. The number of passes is fixed,
// so a program that keeps posting cannot hold a command up here.
void SettleMessages() {
  for (int i = 0; i < 4; ++i) win32::ProcessPendingMessagesOnce();
}

// fields[0] is the command's name, so the window is field 1 and the control field 2. A missing
// field becomes an empty text, which is how 'text W' asks for the window's own caption.
ControlRef RefOf(const std::vector<std::string>& fields) {
  ControlRef ref;
  ref.window = fields.size() > 1 ? Gbk(fields[1]) : Text();
  ref.control = fields.size() > 2 ? Gbk(fields[2]) : Text();
  return ref;
}

// One disabled window anywhere up the parent chain is enough for false. Click needs this test
// because a posted message, unlike real mouse input, reaches disabled windows too.
bool EnabledChain(HWND window) {
  for (HWND w = window; w != nullptr; w = GetParent(w))
    if (!IsWindowEnabled(w)) return false;
  return true;
}

// Probes columns 0, 1, 2 and so on until the list refuses one. With three columns, index 3 fails
// and the count is 3. Only the width is requested, so no text buffer is needed.
int ColumnCount(HWND list) {
  int count = 0;
  for (;; ++count) {
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH;
    if (!SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&column))) break;
  }
  return count;
}

// Adds the line end only where it is missing; an empty text prints nothing at all. The closing "."
// is not written here but by the command loop, or by QuitCommand.
void Answer(const std::string& text) { std::cout << text << (text.empty() || text.back() == '\n' ? "" : "\n"); }

// On failure the error line is the command's answer, so the caller must return without answering
// again.
bool Require(bool condition, const char* message) {
  if (!condition) Answer(std::string("error: ") + message);
  return condition;
}

POINT MainClientToScreen(int x, int y) {
  POINT point{x, y};
  ClientToScreen(WindowHandle("MainWindow"), &point);
  return point;
}

// Presses the close button as a user would, then runs messages for up to 100 rounds of 10 ms,
// about a second, until the program has ended. A program still running after that is reported as 1
// instead of its exit code.
void Quit() {
  if (started && !ProgramEnded()) {
    POINT close = CloseButtonCentre();
    POINT screen = MainClientToScreen(close.x, close.y);
    win32::InjectMouse(win32::MouseAction::down, screen.x, screen.y);
    win32::InjectMouse(win32::MouseAction::up, screen.x, screen.y);
    for (int i = 0; i < 100 && !ProgramEnded(); ++i) win32::RunMessagesFor(10);
  }
  RunProgramEndRoutine();
  Answer(std::to_string(ProgramEnded() ? runtime::ExitCode() : 1));
}

using Fields = std::vector<std::string>;

void Start(const Fields&) {
  if (!Require(!started, "already started")) return;
  started = true;
  StartProgram();
  SettleMessages();
  Answer("ok");
}

// InjectChar names no target, so the focus has to be set first. Characters go in byte by byte: one
// that takes two bytes in GBK arrives as two calls.
void Type(const Fields& f) {
  HWND control = ControlHandle(RefOf(f));
  if (!Require(control != nullptr, "no such control")) return;
  SetFocus(control);
  for (unsigned char byte : Gbk(f[3])) win32::InjectChar(byte);
  SettleMessages();
  Answer("ok");
}

void Click(const Fields& f) {
  HWND control = ControlHandle(RefOf(f));
  if (!Require(control != nullptr, "no such control")) return;
  // A disabled window takes no mouse input, so nothing reaches it.
  if (EnabledChain(control)) {
    RECT client;
    GetClientRect(control, &client);
    // A client rectangle starts at 0,0, so half of right and bottom is the centre: 80 by 24 gives
    // 40,12.
    LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageA(control, WM_LBUTTONUP, 0, centre);
  }
  SettleMessages();
  Answer("ok");
}

void ControlText(const Fields& f) {
  ControlRef ref = RefOf(f);
  if (!Require(ControlHandle(ref) != nullptr, "no such control")) return;
  Answer(OneLine(Utf8(GetText(ref))));
}

// Every cell goes through OneLine, so a row stays one line and its TABs separate cells only. A
// list without rows gives an empty answer.
void Rows(const Fields& f) {
  ControlRef ref = RefOf(f);
  HWND list = ControlHandle(ref);
  if (!Require(list != nullptr, "no such control")) return;
  int columns = ColumnCount(list);
  std::string out;
  for (int row = 0; row < ListRowCount(ref); ++row) {
    for (int column = 0; column < columns; ++column) {
      if (column > 0) out += '\t';
      out += OneLine(Utf8(ListGetCell(ref, row, column)));
    }
    out += '\n';
  }
  Answer(out);
}

// Must come before the command that makes the box appear: the responder does not wait for an
// answer.
void QueueAnswer(const Fields& f) {
  answers.push_back(std::atoi(f[1].c_str()));
  Answer("ok");
}

void Boxes(const Fields&) {
  std::string out;
  for (const ShownBox& box : boxes)
    out += OneLine(Utf8(box.title)) + "\t" + OneLine(Utf8(box.text)) + "\t" + std::to_string(box.style) + "\n";
  boxes.clear();
  Answer(out);
}

void Status(const Fields&) { Answer(OneLine(Utf8(CurrentStatusText()))); }

void Opened(const Fields&) {
  std::string out;
  for (const Text& url : opened_urls) out += Utf8(url) + "\n";
  Answer(out);
}

void Mouse(const Fields& f) {
  win32::MouseAction action = f[1] == "down" ? win32::MouseAction::down
                              : f[1] == "up" ? win32::MouseAction::up
                                             : win32::MouseAction::move;
  POINT screen = MainClientToScreen(std::atoi(f[2].c_str()), std::atoi(f[3].c_str()));
  win32::InjectMouse(action, screen.x, screen.y);
  SettleMessages();
  Answer("ok");
}

void Wait(const Fields& f) {
  win32::RunMessagesFor(std::atoi(f[1].c_str()));
  Answer("ok");
}

// Messages are settled first so that changes still waiting in the queue get a chance to reach the
// picture.
void Screenshot(const Fields& f) {
  SettleMessages();
  bool saved = display::CaptureWindowPng(WindowHandle("MainWindow"), f[1]);
  Answer(saved ? "ok" : "error: no main window to capture");
}

void Objects(const Fields&) {
  Answer("gdi " + std::to_string(win32::LiveGdiObjectCount()) + "\ngdiplus " +
         std::to_string(gdiplus::LiveGdiplusObjectCount()));
}

// Leaves through exit, so the command loop never gets to write the closing "." and it is written
// here. This also keeps main from calling Quit a second time.
void QuitCommand(const Fields&) {
  Quit();
  std::cout << ".\n" << std::flush;
  std::exit(0);
}

struct Command {
  const char* synopsis;  // the name and its fields; also the answer when fields are missing
  const char* help;
  std::size_t fields;    // the name included
  void (*run)(const Fields&);
};

// Run and Usage both read this table, so a new command needs only its function and a row here.
// 'text' asks for two fields although it takes three, since the control may be left out.
const Command kCommands[] = {
    {"start", "start the program up to its message loop", 1, Start},
    {"type W C TEXT", "focus control C of window W and type TEXT", 4, Type},
    {"click W C", "press and release the mouse on the control's centre", 3, Click},
    {"text W C", "the control's text or caption (C empty: the window's)", 2, ControlText},
    {"rows W C", "a list view's rows, cells joined by TAB", 3, Rows},
    {"answer ID", "answer the next message box with 1, 2, 6 or 7", 2, QueueAnswer},
    {"boxes", "message boxes shown since the last 'boxes': title TAB text TAB style", 1, Boxes},
    {"status", "the status strip's text", 1, Status},
    {"opened", "URLs opened in the browser", 1, Opened},
    {"mouse move|down|up X Y", "at a client point of the main window", 4, Mouse},
    {"wait MS", "run the message loop for MS milliseconds", 2, Wait},
    {"screenshot FILE", "the main window as PNG", 2, Screenshot},
    {"objects", "live GDI and GDI+ object counts", 1, Objects},
    {"quit", "end the program as its close button does; prints the exit code", 1, QuitCommand},
};

// The first word of the synopsis: "wait MS" gives "wait". In "start" no space is found, and substr
// then returns the whole string.
std::string CommandName(const Command& command) {
  const std::string synopsis = command.synopsis;
  return synopsis.substr(0, synopsis.find(' '));
}

std::string Usage() {
  std::string usage =
      "usage: tavrel-driver [--program-dir DIR]\n"
      "Commands (TAB-separated, UTF-8), each answered and ended by a line \".\":\n";
  for (const Command& command : kCommands) {
    std::string synopsis = command.synopsis;
    // Help texts line up at 22 characters, but a long synopsis still keeps two spaces: the 22
    // characters of the mouse command are widened to 24.
    synopsis.resize(std::max<std::size_t>(synopsis.size() + 2, 22), ' ');
    usage += "  " + synopsis + command.help + "\n";
  }
  return usage;
}

// Surplus fields are passed on and ignored; too few are answered with the synopsis as the error.
void Run(const Fields& f) {
  for (const Command& command : kCommands) {
    if (CommandName(command) != f[0]) continue;
    if (Require(f.size() >= command.fields, command.synopsis)) command.run(f);
    return;
  }
  Answer("error: unknown command " + f[0]);
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  // getline yields no field after a final TAB, so "text", TAB, "W", TAB would lose its empty
  // control field without this line.
  if (!line.empty() && line.back() == '\t') fields.push_back("");
  return fields;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--program-dir") == 0 && i + 1 < argc) {
      runtime::SetProgramDirectory(argv[++i]);
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << Usage();
      return 0;
    } else {
      std::cerr << Usage();
      return 2;
    }
  }
  display::UseHeadlessDisplay(1280, 800);
  // Installed before any command is read, so a box shown during 'start' is already recorded and
  // answered. The parameters come text first, while the record holds the title first.
  runtime::SetMessageBoxResponder([](const Text& text, const Text& title, UINT style) {
    boxes.push_back({title, text, style});
    if (answers.empty()) return DefaultAnswer(style);
    int answer = answers.front();
    answers.pop_front();
    return answer;
  });
  runtime::SetUrlOpener([](const Text& url) {
    opened_urls.push_back(url);
    return true;
  });

  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields = Split(line);
    // A blank line gets no answer, not even the ".", so a client must not wait for one.
    if (fields.empty() || fields[0].empty()) continue;
    Run(fields);
    // Flushed after each command, since a client reading through a pipe would otherwise wait on
    // buffered output.
    std::cout << ".\n" << std::flush;
  }
  // End of input closes the program just as 'quit' does. The program's exit code is in the answer;
  // the driver itself returns 0.
  Quit();
  std::cout << ".\n" << std::flush;
  return 0;
}
