/*
 * Derives the arrow, track and thumb rectangles from the bar's rectangle, range and position each
 * time they are needed, so painting and hit testing agree. A press becomes a held arrow, a thumb
 * drag or a one-page jump. The first two capture the mouse and leave state that Timer and
 * MouseMove act on until MouseUp or Cancel clears it. The position changes only in SetPosition,
 * which clamps it and tells the caller whether it moved. Set the rectangle and range first, since
 * presses are ignored while the content fits one page.
 */
#include "platform/controls/scroll_bar.h"

#include <algorithm>

#include "platform/controls/control_common.h"

namespace controls {

namespace {

constexpr int kMinThumb = 8;
constexpr UINT_PTR kRepeatTimer = 0x5C01;
constexpr UINT kFirstRepeatMs = 300;
constexpr UINT kRepeatMs = 50;

// Half the height is the limit so the two arrows never overlap: a bar 16 wide and 20 high gets
// arrows of 10 and an empty track.
int ArrowLength(const RECT& bar) {
  const int width = bar.right - bar.left;
  const int height = bar.bottom - bar.top;
  return std::min(width, height / 2);
}

// A small solid triangle, pointing up or down, centred in box.
void DrawArrow(HDC dc, const RECT& box, bool up, bool enabled) {
  const int colour = enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
  const int centre_x = (box.left + box.right) / 2;
  const int centre_y = (box.top + box.bottom) / 2;
  constexpr int kRows = 4;
  for (int row = 0; row < kRows; ++row) {
    // Half-widths run 0, 1, 2, 3 for an up arrow, giving rows of 1, 3, 5 and 7 pixels, and in
    // reverse for a down arrow.
    const int half = up ? row : kRows - 1 - row;
    const int y = centre_y - kRows / 2 + row;
    const RECT line = {centre_x - half, y, centre_x + half + 1, y + 1};
    FillWithColour(dc, line, colour);
  }
}

void DrawButtonBox(HDC dc, RECT box) {
  FillWithColour(dc, box, COLOR_BTNFACE);
  DrawRaisedEdge(dc, box);
}

}  // namespace

int VScrollBar::Width() {
  const int metric = GetSystemMetrics(SM_CXVSCROLL);
  return metric > 0 ? metric : 16;
}

void VScrollBar::SetRange(int total, int page) {
  total_ = std::max(0, total);
  page_ = std::max(1, page);
  // Clamps the old position to the new range: at 90 of total 100, page 10, a total of 50 moves it
  // to 40.
  SetPosition(position_);
}

bool VScrollBar::SetPosition(int position) {
  const int clamped = std::clamp(position, 0, max_position());
  if (clamped == position_) return false;
  position_ = clamped;
  return true;
}

RECT VScrollBar::UpArrowRect() const {
  return {rect_.left, rect_.top, rect_.right, rect_.top + ArrowLength(rect_)};
}

RECT VScrollBar::DownArrowRect() const {
  return {rect_.left, rect_.bottom - ArrowLength(rect_), rect_.right, rect_.bottom};
}

RECT VScrollBar::TrackRect() const {
  return {rect_.left, UpArrowRect().bottom, rect_.right, DownArrowRect().top};
}

RECT VScrollBar::ThumbRect() const {
  const RECT track = TrackRect();
  const int track_length = track.bottom - track.top;
  // An empty rectangle is never hit or painted, and returning here keeps max_position() from being
  // a zero divisor below.
  if (max_position() == 0 || track_length <= kMinThumb) return {track.left, track.top, track.left, track.top};
  const int thumb_length = std::max(kMinThumb, track_length * page_ / std::max(1, total_));
  const int travel = track_length - thumb_length;
  // With a track of 100, total 50 and page 10, the thumb is 20 long and travels 80, so position 10
  // of 40 puts it 20 below the track's top.
  const int top = track.top + travel * position_ / max_position();
  return {track.left, top, track.right, top + thumb_length};
}

bool VScrollBar::MouseDown(HWND owner, POINT point) {
  if (!Contains(point) || max_position() == 0) return false;
  const RECT up = UpArrowRect();
  const RECT down = DownArrowRect();
  const RECT thumb = ThumbRect();
  if (PtInRect(&up, point) || PtInRect(&down, point)) {
    held_step_ = PtInRect(&up, point) ? -1 : 1;
    SetCapture(owner);
    SetTimer(owner, kRepeatTimer, kFirstRepeatMs, nullptr);
    return ScrollBy(held_step_);
  }
  if (PtInRect(&thumb, point)) {
    // Keeping the grab point stops the thumb from jumping to the pointer; a value of 0 or more
    // also marks the drag.
    drag_offset_ = point.y - thumb.top;
    SetCapture(owner);
    return false;
  }
  return ScrollBy(point.y < thumb.top ? -page_ : page_);
}

void VScrollBar::Cancel(HWND owner) {
  if (held_step_) KillTimer(owner, kRepeatTimer);
  held_step_ = 0;
  drag_offset_ = -1;
}

void VScrollBar::MouseUp(HWND owner) {
  // Read before Cancel, which clears the state that active() looks at.
  const bool had_capture = active();
  Cancel(owner);
  if (had_capture && GetCapture() == owner) ReleaseCapture();
}

bool VScrollBar::Timer(HWND owner, WPARAM timer_id) {
  if (timer_id != kRepeatTimer) return false;
  if (!held_step_) {
    KillTimer(owner, kRepeatTimer);
    return false;
  }
  // Setting the same timer id again replaces the first, longer delay with the short repeat period.
  SetTimer(owner, kRepeatTimer, kRepeatMs, nullptr);
  return ScrollBy(held_step_);
}

bool VScrollBar::MouseMove(POINT point) {
  if (!dragging()) return false;
  const RECT track = TrackRect();
  const RECT thumb = ThumbRect();
  const int travel = (track.bottom - track.top) - (thumb.bottom - thumb.top);
  if (travel <= 0) return false;
  const int thumb_top = point.y - drag_offset_ - track.top;
  // Inverts ThumbRect, with half of travel added to round to the nearest unit: travel 80, maximum
  // 40 and offset 21 give 880 / 80 = 11. Offsets beyond the track are clamped by SetPosition.
  return SetPosition((thumb_top * max_position() + travel / 2) / travel);
}

void VScrollBar::Paint(HDC dc) const {
  const bool enabled = max_position() > 0;
  const RECT track = TrackRect();
  FillWithColour(dc, track, COLOR_3DLIGHT);
  const RECT up = UpArrowRect();
  const RECT down = DownArrowRect();
  DrawButtonBox(dc, up);
  DrawButtonBox(dc, down);
  DrawArrow(dc, up, true, enabled);
  DrawArrow(dc, down, false, enabled);
  const RECT thumb = ThumbRect();
  if (enabled && thumb.bottom > thumb.top) DrawButtonBox(dc, thumb);
}

}  // namespace controls
