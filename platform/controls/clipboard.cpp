#include "platform/controls/clipboard.h"

#include <SDL.h>

#include "platform/win32/codepage.h"

namespace controls {

namespace {

std::string& ProcessClipboard() {
  static std::string text;
  return text;
}

bool DesktopClipboard() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

void SetClipboardGbk(const std::string& gbk) {
  ProcessClipboard() = gbk;
  if (DesktopClipboard()) SDL_SetClipboardText(codepage::GbkToUtf8(gbk).c_str());
}

std::string ClipboardGbk() {
  if (!DesktopClipboard() || !SDL_HasClipboardText()) return ProcessClipboard();
  char* utf8 = SDL_GetClipboardText();
  if (!utf8) return ProcessClipboard();
  std::string gbk = codepage::Utf8ToGbk(utf8);
  SDL_free(utf8);
  return gbk;
}

}  // namespace controls
