/*
 * Converts text for GDI+ by measuring first and converting second. Going in uses the ANSI code
 * page and coming out the OEM one, so a round trip can change non-ASCII characters.
 */
#include "gdiplus/text_convert.h"

#include "platform/win32/codepage.h"

ByteSet AnsiToUtf16(const Text& text) {
  // The length -1 counts the terminator: "abc" gives 4 units, hence 8 bytes.
  int units = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (units < 1) units = 1;
  ByteSet utf16(static_cast<std::size_t>(units) * 2, 0);
  // The last unit stays zero, so the result is terminated whatever the conversion wrote.
  if (!text.empty() && units > 1)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), reinterpret_cast<WCHAR*>(utf16.data()),
                        units - 1);
  return utf16;
}

Text Utf16ToText(const WCHAR* string) {
  if (string == nullptr) return Text();
  int size = WideCharToMultiByte(CP_OEMCP, 0, string, -1, nullptr, 0, nullptr, nullptr);
  if (size < 1) return Text();
  Text converted(static_cast<std::size_t>(size), ' ');
  WideCharToMultiByte(CP_OEMCP, 0, string, -1, converted.data(), size, nullptr, nullptr);
  return Text(converted.c_str());
}
