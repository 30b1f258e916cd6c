// The text of an edit box with its caret, selection and input limit, in GBK bytes.
// Positions are byte offsets that always sit on character boundaries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace controls {

class EditBuffer {
 public:
  static constexpr std::size_t kNoLimit = 0x7FFFFFFE;

  const std::string& text() const { return text_; }
  std::size_t caret() const { return caret_; }
  std::size_t anchor() const { return anchor_; }
  std::size_t selection_begin() const { return caret_ < anchor_ ? caret_ : anchor_; }
  std::size_t selection_end() const { return caret_ < anchor_ ? anchor_ : caret_; }
  bool has_selection() const { return caret_ != anchor_; }
  std::size_t limit() const { return limit_; }

  // Replaces everything; not bound by the limit, as a program may set any text.
  void SetText(std::string_view text);
  // 0 lifts the limit.
  void SetLimit(std::size_t bytes);

  // EM_SETSEL: a negative start removes the selection, a negative end (or one past the
  // text) means the end of the text.
  void SetSelection(long long start, long long end);
  void SelectAll();
  // Moves the caret; with extend the anchor stays, so the selection grows or shrinks.
  void MoveCaret(std::size_t pos, bool extend);

  enum class Fit { All, Part, None };
  // Text typed or pasted over the selection, cut to the whole characters that fit in the
  // limit. With Fit::None nothing changed, not even the selection.
  Fit ReplaceSelection(std::string_view insert);
  // False when there was nothing to delete.
  bool DeleteBackward();
  bool DeleteForward();

  std::string SelectedText() const;

 private:
  bool DeleteSelection();

  std::string text_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  std::size_t limit_ = kNoLimit;
};

}  // namespace controls
