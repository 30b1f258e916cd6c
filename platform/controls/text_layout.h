// GBK character stepping and line layout shared by the label and the edit box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace controls {

bool IsGbkLeadByte(unsigned char byte);

// Start of every character in text, in order: a lead byte and its trail are one
// character, and so is a CR LF pair. The end of the text is the last entry.
std::vector<std::size_t> CharStarts(std::string_view text);

// The character boundary at or before pos.
std::size_t SnapToCharStart(std::string_view text, std::size_t pos);
std::size_t PreviousCharStart(std::string_view text, std::size_t pos);
std::size_t NextCharStart(std::string_view text, std::size_t pos);

// One shown line: bytes [begin, end) are drawn; the line break after it is not. Offsets of
// 32 bits: a long list of short lines costs half as much (a text is laid out up to 4 GiB).
struct TextLine {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
};

enum class LineBreaks { CrLfOnly, AnyNewline };

// Width in pixels of one character's bytes.
using CharWidthFn = std::function<int(std::string_view)>;

// Splits text at its line breaks and, when wrap is set, at word boundaries so that
// each line fits width (a line always holds at least one character). Spaces and
// double-byte characters are break opportunities. Always at least one line.
std::vector<TextLine> LayoutLines(std::string_view text, int width, bool wrap, LineBreaks breaks,
                                  const CharWidthFn& char_width);

// The line holding byte position pos (a position at a wrap point belongs to the next line).
std::size_t LineOfPosition(const std::vector<TextLine>& lines, std::size_t pos);

}  // namespace controls
