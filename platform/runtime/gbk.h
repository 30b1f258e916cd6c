// Texts of the program are written in the source as UTF-8 and converted to GBK once,
// on first use: GBK("查询完毕.") is a const Text& that lives until exit.
#pragma once

#include "platform/runtime/types.h"
#include "platform/win32/codepage.h"

#define GBK(utf8_literal)                                                   \
  ([]() -> const Text& {                                                   \
    static const Text converted = codepage::Utf8ToGbk(utf8_literal);       \
    return converted;                                                      \
  }())
