/*
 * Keeps the last copied GBK text in one process-wide string and also hands it to the desktop
 * clipboard as UTF-8 where there is one; reading prefers the desktop and falls back to that
 * string.
 */
#include "platform/controls/clipboard.h"

#include "platform/display/display.h"
#include "platform/win32/codepage.h"

namespace controls {

namespace {

std::string& ProcessClipboard() {
  static std::string text;
  return text;
}

}  // namespace

void SetClipboardGbk(const std::string& gbk) {
  ProcessClipboard() = gbk;
  display::Display& desktop = display::CurrentDisplay();
  if (desktop.HasDesktopClipboard()) desktop.SetClipboardText(codepage::GbkToUtf8(gbk));
}

std::string ClipboardGbk() {
  display::Display& desktop = display::CurrentDisplay();
  std::string utf8;
  if (!desktop.HasDesktopClipboard() || !desktop.ClipboardText(&utf8)) return ProcessClipboard();
  return codepage::Utf8ToGbk(utf8);
}

}  // namespace controls
