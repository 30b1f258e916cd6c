#include "platform/runtime/text.h"

#include <string.h>  // memcpy

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/runtime/byte_search.h"

namespace {

unsigned char FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

std::size_t FindFrom(const Text& text, const runtime::MarkerSearch& what, std::size_t from) {
  const std::size_t hit = what.FindIn(text, from);
  return hit == runtime::kNoMatch ? Text::npos : hit;
}

// Maps every byte through `convert`, passing double-byte characters through whole.
template <class Convert>
Text MapSingleBytes(const Text& text, Convert convert) {
  Text result = text;
  for (std::size_t i = 0; i < result.size(); ++i) {
    const auto c = static_cast<unsigned char>(result[i]);
    if (IsGbkLead(c) && i + 1 < result.size() && IsGbkTrail(static_cast<unsigned char>(result[i + 1]))) {
      ++i;
      continue;
    }
    result[i] = static_cast<char>(convert(c));
  }
  return result;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A text of at most `room` bytes that `write` fills, giving how many it wrote: its bytes are
// written once, not cleared first.
template <class Write>
Text Written(std::size_t room, Write write) {
  Text result;
  result.resize_and_overwrite(room, [&](char* out, std::size_t) { return write(out); });
  return result;
}

}  // namespace

int TextLength(const Text& text) { return static_cast<int>(text.size()); }

namespace {

int FindFromPosition(const Text& text, const runtime::MarkerSearch& search, int from) {
  const std::size_t start = from < 1 ? 0 : static_cast<std::size_t>(from - 1);
  const std::size_t hit = search.FindIn(text, start);
  return hit == runtime::kNoMatch ? -1 : static_cast<int>(hit + 1);
}

}  // namespace

int TextFind(const Text& text, const Text& what, int from, bool ignore_case) {
  return FindFromPosition(text, runtime::MarkerSearch(what, ignore_case), from);
}

Text TextMid(const Text& text, int start, int length) {
  if (length <= 0) return Text();
  const std::int64_t size = static_cast<std::int64_t>(text.size());
  const std::int64_t first = std::max<std::int64_t>(start, 1);
  const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(start) + length, size + 1);
  if (first >= end) return Text();
  return text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(end - first));
}

Text TextLeft(const Text& text, int length) {
  if (length <= 0) return Text();
  return text.substr(0, static_cast<std::size_t>(length));
}

Text TextRight(const Text& text, int length) {
  if (length <= 0) return Text();
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(length));
  return text.substr(text.size() - count);
}

Text TextReplaceAll(const Text& text, const Text& what, const Text& replacement, bool ignore_case) {
  if (what.empty()) return text;
  const runtime::MarkerSearch search(what, ignore_case);
  std::size_t hit = FindFrom(text, search, 0);
  if (hit == Text::npos) return text;
  const bool short_removal = what.size() == 1 || (what.size() == 2 && what[0] != what[1]);
  if (short_removal && replacement.empty() && !ignore_case) {
    // Removing quotes, commas or line breaks: no search per hit at all.
    return Written(text.size(), [&](char* out) { return runtime::CopyWithout(text, what, out); });
  }
  if (replacement.size() <= what.size()) {
    // The result cannot outgrow the text: one allocation, filled by plain copies.
    return Written(text.size(), [&](char* const start) {
      char* out = start;
      std::size_t copied = 0;
      for (; hit != Text::npos; hit = FindFrom(text, search, copied)) {
        memcpy(out, text.data() + copied, hit - copied);
        out += hit - copied;
        memcpy(out, replacement.data(), replacement.size());
        out += replacement.size();
        copied = hit + what.size();
      }
      memcpy(out, text.data() + copied, text.size() - copied);
      out += text.size() - copied;
      return static_cast<std::size_t>(out - start);
    });
  }
  Text result;
  std::size_t copied = 0;
  for (; hit != Text::npos; hit = FindFrom(text, search, copied)) {
    result.append(text, copied, hit - copied);
    result += replacement;
    copied = hit + what.size();
  }
  result.append(text, copied, Text::npos);
  return result;
}

List<Text> TextSplit(const Text& text, const Text& separator) {
  List<Text> pieces;
  if (text.empty()) return pieces;
  std::size_t piece_start = 0;
  const runtime::MarkerSearch search(separator, false);
  for (std::size_t hit = FindFrom(text, search, 0); hit != Text::npos; hit = FindFrom(text, search, piece_start)) {
    pieces.Append(text.substr(piece_start, hit - piece_start));
    piece_start = hit + separator.size();
  }
  pieces.Append(text.substr(piece_start));
  return pieces;
}

Text CharText(int code) { return Text(1, static_cast<char>(code & 0xFF)); }

Text IntToText(std::int64_t value) { return std::to_string(value); }

std::int64_t TextToInt64(const Text& text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate as a negative number: its range holds the most negative value too.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (value < (kMin + digit) / 10) {
      saturated = true;
      break;
    }
    value = value * 10 - digit;
  }
  if (saturated) return negative ? kMin : std::numeric_limits<std::int64_t>::max();
  if (negative) return value;
  return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

Text TextUpper(const Text& text) {
  return MapSingleBytes(text, [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
}

Text TextLower(const Text& text) { return MapSingleBytes(text, FoldAscii); }

Text TextTrim(const Text& text) {
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && IsBlank(text[first])) ++first;
  while (end > first && IsBlank(text[end - 1])) --end;
  return text.substr(first, end - first);
}

Text TextUrlEncode(const Text& text) {
  static const char kHex[] = "0123456789ABCDEF";
  Text encoded;
  encoded.reserve(text.size());
  for (char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      encoded += byte;
      continue;
    }
    encoded += '%';
    encoded += kHex[c >> 4];
    encoded += kHex[c & 0xF];
  }
  return encoded;
}
