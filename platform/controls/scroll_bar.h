// A vertical scroll bar drawn inside a control's client area (arrows, track, thumb),
// counting in the control's own units (lines, rows).
#pragma once

#include "platform/win32/win32.h"

namespace controls {

class VScrollBar {
 public:
  static int Width();

  void SetRect(const RECT& rect) { rect_ = rect; }
  const RECT& rect() const { return rect_; }
  // total units of content, page units visible at once; the position is clamped.
  void SetRange(int total, int page);
  int position() const { return position_; }
  int max_position() const { return total_ > page_ ? total_ - page_ : 0; }
  // Clamps; true when the position changed.
  bool SetPosition(int position);
  bool ScrollBy(int delta) { return SetPosition(position_ + delta); }

  bool Contains(POINT point) const { return PtInRect(&rect_, point) != 0; }
  bool dragging() const { return drag_offset_ >= 0; }
  bool active() const { return dragging() || held_step_ != 0; }

  // Mouse in the owner's client coordinates; each returns true when the position changed.
  // A press on the thumb or an arrow captures the mouse; a held arrow repeats on a timer.
  bool MouseDown(HWND owner, POINT point);
  bool MouseMove(POINT point);
  void MouseUp(HWND owner);
  // WM_TIMER of the owner; false for other timers or when nothing moved.
  bool Timer(HWND owner, WPARAM timer_id);
  // The capture went elsewhere: forget the press without touching the capture.
  void Cancel(HWND owner);

  void Paint(HDC dc) const;

 private:
  RECT UpArrowRect() const;
  RECT DownArrowRect() const;
  RECT TrackRect() const;
  RECT ThumbRect() const;

  RECT rect_{};
  int total_ = 0;
  int page_ = 1;
  int position_ = 0;
  int drag_offset_ = -1;  // pointer distance below the thumb's top while dragging
  int held_step_ = 0;     // -1 or 1 while an arrow is held
};

}  // namespace controls
