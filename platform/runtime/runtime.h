// The application runtime: windows loaded from stored layouts and their events, control
// properties, list views, message boxes and the small services a program asks of it.
#pragma once

#include <functional>
#include <vector>

#include "platform/ole/automation.h"
#include "platform/runtime/types.h"
#include "platform/win32/win32_types.h"

// ---- Stored layouts

enum class ControlKind { Label, Edit, Button, GroupBox, ListView, PictureBox, Canvas, WebBrowser };
enum class BorderKind { None, Fixed, Default };

// Settings of a control; most only matter to one kind.
enum ControlFlags : unsigned {
  kWraps = 1u << 0,         // label: text wraps at word boundaries
  kInputBox = 1u << 1,      // edit: sunken border, white background
  kMultiLine = 1u << 2,     // edit
  kVScroll = 1u << 3,       // edit: vertical scroll bar
  kReadOnly = 1u << 4,      // edit
  kHidden = 1u << 5,        // not visible at load
  kNoBorder = 1u << 6,      // picture box / canvas
};

struct ColumnLayout {
  const char* title;  // UTF-8
  int width;
  int alignment;  // 0 left, 1 right, 2 centred
};

struct ControlLayout {
  const char* name;  // UTF-8, as the pages address it
  ControlKind kind;
  const char* inside;  // name of the group box it sits in, nullptr for the window
  int left, top, width, height;
  const char* text;  // UTF-8 caption or text, nullptr for none
  unsigned flags = 0;
  int max_length = 0;  // edit boxes: 0 for no limit
  std::vector<ColumnLayout> columns = {};
  const char* clicked = nullptr;  // routine run by a button's clicked event
  const ByteSet* picture = nullptr;  // picture box: the image it shows
};

struct WindowLayout {
  const char* name;
  int width, height, left, top;
  const char* caption;  // UTF-8, nullptr for none
  BorderKind border;
  bool visible;
  COLORREF background;  // kNoColour: the default button-face colour
  const char* created = nullptr;        // routine of the created event
  const char* size_changed = nullptr;   // routine of the size-changed event
  const char* destroying = nullptr;     // routine of the about-to-be-destroyed event
  std::vector<ControlLayout> controls = {};
};

constexpr COLORREF kNoColour = 0xFFFFFFFFu;

using EventRoutine = void (*)();

void RegisterLayout(const WindowLayout& layout);
void RegisterEventRoutine(const char* name, EventRoutine routine);

// Loads a window (no parent, not modal) and runs its created event inside the load.
// Loading an already loaded window gives its handle again. 0 for an unknown layout.
HWND LoadWindow(const Text& window);
void UnloadWindow(const Text& window);
bool IsWindowLoaded(const Text& window);
HWND WindowHandle(const Text& window);

// ---- Controls, addressed as (window, control); an empty control name is the window itself.

struct ControlRef {
  Text window;
  Text control;
};

HWND ControlHandle(const ControlRef& ref);
Text GetText(const ControlRef& ref);  // edit text, label or button caption, window caption
void SetText(const ControlRef& ref, const Text& text);
int GetWidth(const ControlRef& ref);
int GetHeight(const ControlRef& ref);
int GetLeft(const ControlRef& ref);
int GetTop(const ControlRef& ref);
void SetWidth(const ControlRef& ref, int width);
void SetHeight(const ControlRef& ref, int height);
void SetLeft(const ControlRef& ref, int left);
void SetTop(const ControlRef& ref, int top);
bool GetDisabled(const ControlRef& ref);
void SetDisabled(const ControlRef& ref, bool disabled);
void Redraw(const ControlRef& ref);

// Canvas: background picture from image bytes (empty bytes clear it), text at a point.
void SetPicture(const ControlRef& ref, const ByteSet& image);
void CanvasWriteText(const ControlRef& ref, int x, int y, const Text& text);

// WebBrowser control.
void Navigate(const ControlRef& ref, const Text& url);
int GetReadyState(const ControlRef& ref);
AutomationObject GetDocument(const ControlRef& ref);

// Report-view list: rows and columns from 0.
void ListDeleteAll(const ControlRef& ref);
int ListRowCount(const ControlRef& ref);
int ListInsertRow(const ControlRef& ref, OptionalArg<Text> first_cell = {});  // index of the new row
void ListSetCell(const ControlRef& ref, int row, int column, const Text& text);
Text ListGetCell(const ControlRef& ref, int row, int column);
int ListFindRow(const ControlRef& ref, int column, const Text& text);  // -1 when absent
void ListSetColumnWidth(const ControlRef& ref, int column, int width);

// ---- Message boxes (modal)

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON2 0x00000100u
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

int ShowMessageBox(const Text& text, const Text& title = Text(), UINT style = MB_OK);

// ---- Services

void ProcessPendingMessages();
// Once for each of `items` items just taken, as a loop that pumps after every item does.
void ProcessPendingMessagesForItems(std::size_t items);
int RunMessageLoop();  // until the program is ended; gives the exit code
void AtProgramEnd(EventRoutine routine);
// Ends the program with the exit code: the message loop returns and the program-end
// routine runs once, outside every handler.
void EndProgram(int exit_code);
bool ProgramEnded();
void RunProgramEndRoutine();  // once; later calls do nothing

Text ProgramDirectory();  // without a trailing slash
ByteSet ReadWholeFile(const Text& path);
Text ReadIniText(const Text& file, const Text& section, const Text& key, const Text& fallback = Text());
bool WriteIniText(const Text& file, const Text& section, const Text& key, const Text& value);
bool OpenUrlInBrowser(const Text& url);
int ScreenWidth();
int ScreenHeight();
ByteSet HttpGetUrl(const Text& url);  // the whole body; empty on any failure
Text FormatText(const Text& format, const Text& argument);  // printf-style, "%s" only
