#include "platform/runtime/text.h"

#include <string.h>  // memchr, memmem

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace {

unsigned char FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Bytes that fill markup and so make a poor byte to scan for.
bool IsCommonInPages(unsigned char c) { return c == '<' || c == '>' || c == '/' || c == '"' || c == '=' || c == ' '; }

// Where in `what` a byte sits that folding leaves alone (no letter), preferring one that is
// rare in pages; npos when every byte is a letter.
std::size_t AnchorOf(const Text& what) {
  std::size_t anchor = Text::npos;
  for (std::size_t i = 0; i < what.size(); ++i) {
    const auto c = static_cast<unsigned char>(what[i]);
    if (IsAsciiLetter(c)) continue;
    if (!IsCommonInPages(c)) return i;
    if (anchor == Text::npos) anchor = i;
  }
  return anchor;
}

bool FoldedEqual(const char* at, const Text& what) {
  for (std::size_t i = 0; i < what.size(); ++i)
    if (FoldAscii(static_cast<unsigned char>(at[i])) != FoldAscii(static_cast<unsigned char>(what[i]))) return false;
  return true;
}

// Horspool search with ASCII case folding, for markers made of letters only.
std::size_t FindFoldedLetters(const Text& text, const Text& what, std::size_t from) {
  const std::size_t n = text.size();
  const std::size_t m = what.size();
  std::array<std::size_t, 256> skip;
  skip.fill(m);
  for (std::size_t i = 0; i + 1 < m; ++i) skip[FoldAscii(static_cast<unsigned char>(what[i]))] = m - 1 - i;
  const unsigned char last = FoldAscii(static_cast<unsigned char>(what[m - 1]));
  for (std::size_t at = from; at <= n - m;) {
    const unsigned char tail = FoldAscii(static_cast<unsigned char>(text[at + m - 1]));
    if (tail == last && FoldedEqual(text.data() + at, what)) return at;
    at += skip[tail];
  }
  return Text::npos;
}

// ASCII case folding search. A byte of the marker that folding leaves alone is found with
// memchr, which runs at memory speed; only where it occurs is the whole marker compared.
std::size_t FindFolded(const Text& text, const Text& what, std::size_t from) {
  const std::size_t n = text.size();
  const std::size_t m = what.size();
  if (m > n || from > n - m) return Text::npos;
  const std::size_t anchor = AnchorOf(what);
  if (anchor == Text::npos) return FindFoldedLetters(text, what, from);
  const char* data = text.data();
  const char anchor_byte = what[anchor];
  const std::size_t last_probe = n - m + anchor;  // the anchor's place in the last possible match
  for (std::size_t probe = from + anchor; probe <= last_probe;) {
    const void* hit = memchr(data + probe, anchor_byte, last_probe - probe + 1);
    if (hit == nullptr) return Text::npos;
    const std::size_t found = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    if (FoldedEqual(data + found - anchor, what)) return found - anchor;
    probe = found + 1;
  }
  return Text::npos;
}

// Short markers: memchr for the first byte, then compare; each hit costs at most the
// marker's few bytes. Longer ones: glibc's memmem, a two-way search, linear on any input.
std::size_t FindExact(const Text& text, const Text& what, std::size_t from) {
  if (what.size() > text.size() || from > text.size() - what.size()) return Text::npos;
  const char* data = text.data();
  if (what.size() <= 4) {
    const std::size_t last = text.size() - what.size();  // the last place a match can start
    for (std::size_t at = from; at <= last;) {
      const void* hit = memchr(data + at, what[0], last - at + 1);
      if (hit == nullptr) return Text::npos;
      at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      if (memcmp(data + at, what.data(), what.size()) == 0) return at;
      ++at;
    }
    return Text::npos;
  }
  const void* hit = memmem(data + from, text.size() - from, what.data(), what.size());
  return hit == nullptr ? Text::npos : static_cast<std::size_t>(static_cast<const char*>(hit) - data);
}

std::size_t FindFrom(const Text& text, const Text& what, std::size_t from, bool ignore_case) {
  if (what.empty()) return Text::npos;
  return ignore_case ? FindFolded(text, what, from) : FindExact(text, what, from);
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

// Copies `text` without any `removed` byte into `out` (room for the whole text); the count
// written. Eight bytes at a time: a word without the byte is copied whole.
std::size_t CopyWithoutByte(const Text& text, char removed, char* out) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const std::uint64_t pattern = kOnes * static_cast<unsigned char>(removed);
  const char* in = text.data();
  const std::size_t n = text.size();
  char* const start = out;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    memcpy(&word, in + i, 8);
    const std::uint64_t x = word ^ pattern;
    if (((x - kOnes) & ~x & kHighs) == 0) {  // no byte of the word is the removed one
      memcpy(out, &word, 8);
      out += 8;
      continue;
    }
    for (std::size_t k = i; k < i + 8; ++k) {
      *out = in[k];
      out += in[k] != removed;
    }
  }
  for (; i < n; ++i) {
    *out = in[i];
    out += in[i] != removed;
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace

int TextLength(const Text& text) { return static_cast<int>(text.size()); }

int TextFind(const Text& text, const Text& what, int from, bool ignore_case) {
  const std::size_t start = from < 1 ? 0 : static_cast<std::size_t>(from - 1);
  const std::size_t hit = FindFrom(text, what, start, ignore_case);
  return hit == Text::npos ? -1 : static_cast<int>(hit + 1);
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
  std::size_t hit = FindFrom(text, what, 0, ignore_case);
  if (hit == Text::npos) return text;
  if (what.size() == 1 && replacement.empty() && !ignore_case) {
    // Removing one byte (quotes, commas): no search per hit at all.
    Text result(text.size(), '\0');
    result.resize(CopyWithoutByte(text, what[0], result.data()));
    return result;
  }
  if (replacement.size() <= what.size()) {
    // The result cannot outgrow the text: one allocation, filled by plain copies.
    Text result(text.size(), '\0');
    char* out = result.data();
    std::size_t copied = 0;
    for (; hit != Text::npos; hit = FindFrom(text, what, copied, ignore_case)) {
      memcpy(out, text.data() + copied, hit - copied);
      out += hit - copied;
      memcpy(out, replacement.data(), replacement.size());
      out += replacement.size();
      copied = hit + what.size();
    }
    memcpy(out, text.data() + copied, text.size() - copied);
    out += text.size() - copied;
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
  }
  Text result;
  std::size_t copied = 0;
  for (; hit != Text::npos; hit = FindFrom(text, what, copied, ignore_case)) {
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
  for (std::size_t hit = FindFrom(text, separator, 0, false); hit != Text::npos;
       hit = FindFrom(text, separator, piece_start, false)) {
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
