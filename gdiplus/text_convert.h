// Texts to and from the UTF-16 that GDI+ takes and gives.
#pragma once

#include "platform/runtime/types.h"
#include "platform/win32/win32_types.h"

// The text's UTF-16LE units (ANSI code page) followed by one zero unit.
ByteSet AnsiToUtf16(const Text& text);
// A NUL-terminated UTF-16 string as a text in the OEM code page; "" for null.
Text Utf16ToText(const WCHAR* string);

// The UTF-16 of AnsiToUtf16 as the wide string GDI+ takes.
inline const WCHAR* WideOf(const ByteSet& utf16) { return reinterpret_cast<const WCHAR*>(utf16.data()); }
