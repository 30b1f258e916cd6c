/*
 * Edits a GBK byte string through a caret and an anchor; the selection is the bytes between them,
 * whichever comes first. Insertions and deletions leave both at the edit point, and positions from
 * callers are snapped to a character start, so an edit does not split a two-byte character. Only
 * ReplaceSelection applies the limit. Layout, redrawing and notifications are left to the caller.
 */
#include "platform/controls/edit_buffer.h"

#include <algorithm>

#include "platform/controls/text_layout.h"

namespace controls {

void EditBuffer::SetText(std::string_view text) {
  text_ = std::string(text);  // a new buffer: a short text must not keep a long one's room
  caret_ = anchor_ = 0;
}

// A limit below the present length cuts nothing; it only stops later insertions.
void EditBuffer::SetLimit(std::size_t bytes) { limit_ = bytes == 0 ? kNoLimit : std::min(bytes, kNoLimit); }

void EditBuffer::SetSelection(long long start, long long end) {
  const auto clamp = [this](long long pos) {
    if (pos < 0 || pos > static_cast<long long>(text_.size())) return text_.size();
    return SnapToCharStart(text_, static_cast<std::size_t>(pos));
  };
  if (start < 0) {
    anchor_ = caret_;
    return;
  }
  anchor_ = clamp(start);
  caret_ = clamp(end);
}

void EditBuffer::SelectAll() {
  anchor_ = 0;
  caret_ = text_.size();
}

void EditBuffer::MoveCaret(std::size_t pos, bool extend) {
  caret_ = SnapToCharStart(text_, pos);
  if (!extend) anchor_ = caret_;
}

EditBuffer::Fit EditBuffer::ReplaceSelection(std::string_view insert) {
  const std::size_t begin = selection_begin();
  const std::size_t removed = selection_end() - begin;
  const std::size_t kept = text_.size() - removed;
  // Text already over the limit gives room 0, as the unsigned subtraction would wrap. With limit
  // 10, 8 bytes kept and a one-byte plus a two-byte character to insert, room is 2 and only the
  // first goes in: Fit::Part.
  const std::size_t room = limit_ > kept ? limit_ - kept : 0;
  std::size_t fitting = 0;
  while (fitting < insert.size()) {
    const std::size_t next = NextCharStart(insert, fitting);
    if (next > room) break;
    fitting = next;
  }
  if (fitting == 0 && !insert.empty()) return Fit::None;
  text_.replace(begin, removed, insert.substr(0, fitting));
  caret_ = anchor_ = begin + fitting;
  return fitting == insert.size() ? Fit::All : Fit::Part;
}

bool EditBuffer::DeleteBackward() {
  if (has_selection()) return DeleteSelection();
  if (caret_ == 0) return false;
  const std::size_t start = PreviousCharStart(text_, caret_);
  text_.erase(start, caret_ - start);
  caret_ = anchor_ = start;
  return true;
}

bool EditBuffer::DeleteForward() {
  if (has_selection()) return DeleteSelection();
  if (caret_ >= text_.size()) return false;
  const std::size_t end = NextCharStart(text_, caret_);
  text_.erase(caret_, end - caret_);
  anchor_ = caret_;
  return true;
}

bool EditBuffer::DeleteSelection() {
  const std::size_t begin = selection_begin();
  text_.erase(begin, selection_end() - begin);
  caret_ = anchor_ = begin;
  return true;
}

std::string EditBuffer::SelectedText() const {
  return text_.substr(selection_begin(), selection_end() - selection_begin());
}

}  // namespace controls
