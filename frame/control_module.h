// The control module: child controls with their own colours and notification handlers,
// routed through a subclass of each control's parent, and the StaticButton control.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/runtime/types.h"
#include "platform/win32/win32.h"

// Handlers have the shape of a window procedure and are called with (value, 0, 0, 0).
using ControlHandler = WNDPROC;

struct ColorPair {
  COLORREF BackColor = 0;
  COLORREF TextColor = 0;
};

struct ControlRecord {
  std::int32_t ControlId = 0;
  HWND Window = nullptr;
  Text TooltipText;
  ControlHandler DoubleClickHandler = nullptr;
  ControlHandler SetFocusHandler = nullptr;
  ControlHandler KillFocusHandler = nullptr;
  ControlHandler EditUpdateHandler = nullptr;
  ControlHandler RightClickHandler = nullptr;
  ControlHandler SelEndOkHandler = nullptr;
  ControlHandler TabChangingHandler = nullptr;
  ControlHandler SelChangeHandler = nullptr;
  ControlHandler ReturnHandler = nullptr;
  ControlHandler DisableHandler = nullptr;
  ControlHandler EnableHandler = nullptr;
  ControlHandler CloseUpHandler = nullptr;
  ControlHandler ColumnClickHandler = nullptr;
  ControlHandler BeginDragHandler = nullptr;
  ControlHandler BeginLabelEditHandler = nullptr;
  ControlHandler EndLabelEditHandler = nullptr;
  ControlHandler MarqueeBeginHandler = nullptr;
  ControlHandler HotTrackHandler = nullptr;
  ControlHandler ClickHandler = nullptr;
  ControlHandler ChangeHandler = nullptr;
  ColorPair Colors;
  HBRUSH BackBrush = nullptr;
};

struct HookedParent {
  HWND Window = nullptr;
  WNDPROC ReplacedProc = nullptr;
};

// Created by InitControlGlobals, freed by FreeControlGlobals; 1-based.
extern std::unique_ptr<List<ControlRecord>> ControlRecords;
extern std::unique_ptr<List<HWND>> StaticButtonHandles;
extern std::unique_ptr<List<HookedParent>> HookedParents;

void InitControlGlobals();
void FreeControlGlobals();
void HookParent(HWND parent);
LRESULT CALLBACK ControlRouterProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
int FindControl(HWND window);
bool IsStaticButton(HWND window);
WNDPROC PreviousProc(HWND window);
std::uint32_t ControlLowWord(std::uint64_t value);
std::uint32_t ControlHighWord(std::uint64_t value);
void SetControlFont(HWND window, const Text& face_name, OptionalArg<int> height = {});
Text BlankText(int count);

// A "Static" window with SS_NOTIFY, usable as a label, a flat button or a container.
class StaticButton {
 public:
  ~StaticButton() { Destroy(); }
  // Forgets the window without destroying it; the control's record stays.
  void Destroy();
  void Initialise() { Destroy(); }

  bool Visible(OptionalArg<bool> show = {});
  void SetState(int left, int top, int width, int height, int visible, HWND window, int control_id);
  bool Exists() const;
  Text WindowText(OptionalArg<Text> text = {});
  HWND Handle() const { return Window; }
  void Move(OptionalArg<int> left = {}, OptionalArg<int> top = {}, OptionalArg<int> width = {},
            OptionalArg<int> height = {});
  int GetWidth();
  int GetHeight();
  int GetLeft() const { return Left; }
  int GetTop() const { return Top; }
  int SetIndex(int number);
  ControlHandler OnClick(ControlHandler handler);
  ControlHandler OnDoubleClick(ControlHandler handler);
  ControlHandler OnDisable(ControlHandler handler);
  ControlHandler OnEnable(ControlHandler handler);
  // Alignment 20 centred, 21 left, 22 right; 0 on failure.
  HWND Create(HWND parent, OptionalArg<Text> text = {}, OptionalArg<int> x = {}, OptionalArg<int> y = {},
              OptionalArg<int> width = {}, OptionalArg<int> height = {}, OptionalArg<int> alignment = {});
  bool SetColors(OptionalArg<COLORREF> background = {}, OptionalArg<COLORREF> text_colour = {});
  Text ReadWindowText();

  HWND Window = nullptr;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t VisibleFlag = 0;
  std::int32_t ControlId = 0;
  std::int32_t RecordIndex = 0;
  std::int32_t RecordId = 0;

 private:
  ControlHandler StoreHandler(ControlHandler ControlRecord::*slot, ControlHandler handler);
};
