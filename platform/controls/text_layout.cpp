/*
 * Steps through GBK text by whole characters and cuts it into lines of byte offsets. LayoutLines
 * finds the hard breaks and either emits each stretch as one line or hands it to WrapHardLine,
 * which measures characters through the caller's callback. CharLengthAt decides each step, so
 * snapping and layout agree on where characters begin. Nothing is kept between calls, and the
 * offsets hold only for the text that was passed in.
 */
#include "platform/controls/text_layout.h"

#include <algorithm>
#include <cstdint>

namespace controls {

bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

namespace {

TextLine Line(std::size_t begin, std::size_t end) {
  return {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)};
}

std::size_t CharLengthAt(std::string_view text, std::size_t pos) {
  // A lead byte that ends the text counts as one byte, so no step runs past the end.
  if (pos + 1 >= text.size()) return 1;
  const unsigned char byte = static_cast<unsigned char>(text[pos]);
  if (IsGbkLeadByte(byte)) return 2;
  if (byte == '\r' && text[pos + 1] == '\n') return 2;
  return 1;
}

bool IsDoubleByte(std::string_view text, std::size_t pos) {
  return pos + 1 < text.size() && IsGbkLeadByte(static_cast<unsigned char>(text[pos]));
}

// Length of the line break at pos, 0 when there is none.
std::size_t BreakLengthAt(std::string_view text, std::size_t pos, LineBreaks breaks) {
  const char byte = text[pos];
  if (byte == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') return 2;
  if (breaks == LineBreaks::AnyNewline && (byte == '\n' || byte == '\r')) return 1;
  return 0;
}

void WrapHardLine(std::string_view text, std::size_t begin, std::size_t end, int width,
                  const CharWidthFn& char_width, std::vector<TextLine>& lines) {
  std::size_t line_begin = begin;
  std::size_t last_break = begin;  // a break opportunity after line_begin, or line_begin
  int line_width = 0;
  std::size_t pos = begin;
  while (pos < end) {
    const std::size_t length = CharLengthAt(text, pos);
    const bool is_space = text[pos] == ' ';
    const bool is_wide = IsDoubleByte(text, pos);
    // A double-byte character may be parted from what precedes it as well as from what follows.
    if (is_wide && pos > line_begin) last_break = pos;
    const int advance = char_width(text.substr(pos, length));
    // Spaces never force a wrap; they hang past the edge. With 10-pixel characters and width 30,
    // "ab cd" becomes [0,3) and [3,5).
    if (!is_space && line_width + advance > width && pos > line_begin) {
      const std::size_t cut = last_break > line_begin ? last_break : pos;
      lines.push_back(Line(line_begin, cut));
      line_begin = cut;
      last_break = cut;
      line_width = 0;
      // Characters after the cut are measured again on the new line. The cut lies beyond the old
      // line start, so the loop always advances.
      pos = cut;
      continue;
    }
    line_width += advance;
    pos += length;
    if (is_space || is_wide) last_break = pos;
  }
  lines.push_back(Line(line_begin, end));
}

}  // namespace

std::vector<std::size_t> CharStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  starts.reserve(text.size() + 1);
  for (std::size_t pos = 0; pos < text.size(); pos += CharLengthAt(text, pos)) starts.push_back(pos);
  starts.push_back(text.size());
  return starts;
}

std::size_t SnapToCharStart(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  std::size_t start = 0;
  // The scan starts at 0 because a trail byte can also fall in the lead range. For bytes 'a',
  // 0xB0, 0xA1, position 2 snaps to 1.
  while (start < text.size()) {
    const std::size_t next = start + CharLengthAt(text, start);
    if (next > pos) return start;
    start = next;
  }
  return text.size();
}

std::size_t PreviousCharStart(std::string_view text, std::size_t pos) {
  if (pos == 0) return 0;
  return SnapToCharStart(text, std::min(pos, text.size()) - 1);
}

std::size_t NextCharStart(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  // Expects pos to be a character start; from inside a pair, the trail byte could be taken for a
  // lead.
  return std::min(text.size(), pos + CharLengthAt(text, pos));
}

std::vector<TextLine> LayoutLines(std::string_view text, int width, bool wrap, LineBreaks breaks,
                                  const CharWidthFn& char_width) {
  text = text.substr(0, UINT32_MAX);  // what a line's offsets can reach
  std::vector<TextLine> lines;
  // Room for every hard line at once: a long list of lines must not stand twice while the
  // vector grows.
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t hard_begin = 0;
  std::size_t pos = 0;
  // Reaching the size itself closes the last line: "a\r\n" gives [0,1) and [3,3), and empty text
  // gives [0,0).
  while (pos <= text.size()) {
    const std::size_t break_length = pos < text.size() ? BreakLengthAt(text, pos, breaks) : 0;
    if (pos < text.size() && break_length == 0) {
      pos += CharLengthAt(text, pos);
      continue;
    }
    if (wrap)
      WrapHardLine(text, hard_begin, pos, width, char_width, lines);
    else
      lines.push_back(Line(hard_begin, pos));
    if (pos == text.size()) break;
    pos += break_length;
    hard_begin = pos;
  }
  return lines;
}

std::size_t LineOfPosition(const std::vector<TextLine>& lines, std::size_t pos) {
  for (std::size_t index = 0; index + 1 < lines.size(); ++index) {
    // Positions inside a line break belong to the line before it.
    if (pos < lines[index + 1].begin) return index;
  }
  return lines.empty() ? 0 : lines.size() - 1;
}

}  // namespace controls
