/*
 * Converts between bytes in a named charset and UTF-16 by way of codepage::Convert, with UTF-16LE
 * as the fixed wide side. Names pass through ConverterName first, and a failed conversion gives an
 * empty result, so callers use IsKnownCharset to tell a bad name from empty text.
 */
#include "platform/ole/charset.h"

#include <cstring>

#include "platform/win32/codepage.h"

namespace ole {
namespace {

// The converter's name for a charset as the objects are told it; big-endian UTF-16
// goes by a name the converter lacks.
std::string ConverterName(const std::string& charset) {
  std::string lower = charset;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (lower == "unicodefffe" || lower == "utf-16be") return "UTF-16BE";
  if (lower == "ascii") return "US-ASCII";
  return charset;
}

}  // namespace

bool IsKnownCharset(const std::string& charset) {
  std::string ignored;
  // Converts an empty input and keeps only the success flag, so the name alone is tested.
  return !charset.empty() && codepage::Convert(ConverterName(charset), "UTF-16LE", "", ignored);
}

std::u16string DecodeCharset(const std::string& bytes, const std::string& charset) {
  std::string wide;
  if (!codepage::Convert(ConverterName(charset), "UTF-16LE", bytes, wide)) return std::u16string();
  std::u16string text(wide.size() / 2, u'\0');
  std::memcpy(text.data(), wide.data(), text.size() * 2);
  // Just one mark is removed; a second U+FEFF stays as text.
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  return text;
}

std::string EncodeCharset(const std::u16string& text, const std::string& charset) {
  const std::string wide(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  std::string bytes;
  if (!codepage::Convert("UTF-16LE", ConverterName(charset), wide, bytes)) return std::string();
  return bytes;
}

}  // namespace ole
