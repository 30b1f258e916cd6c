// Text in a named character set to and from UTF-16, for the automation objects.
#pragma once

#include <string>

namespace ole {
bool IsKnownCharset(const std::string& charset);
// A leading byte-order mark is dropped; an unknown charset gives the empty text.
std::u16string DecodeCharset(const std::string& bytes, const std::string& charset);
std::string EncodeCharset(const std::u16string& text, const std::string& charset);
}  // namespace ole
