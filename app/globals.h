// The application's globals, created by InitAppGlobals and released by FreeAppGlobals
// in the order they are declared here.
#pragma once

#include <cstdint>
#include <memory>

#include "frame/skin_frame.h"
#include "platform/runtime/types.h"
#include "platform/win32/win32_types.h"

class WebPage;
class RegexObject;
class RegexMatch;

extern std::unique_ptr<SkinFrame> Frame;
extern Text LatestVersion;
extern ULONG_PTR GdiplusToken;  // the start-up token, pointer-sized
extern std::unique_ptr<List<Text>> AreaWords;
extern std::unique_ptr<WebPage> AreaCodeDocument;
extern std::unique_ptr<WebPage> TimetableDocument;
extern std::int32_t AddedIdRow;
extern std::int32_t IdQueryIndex;
extern Text IdReply;
extern std::unique_ptr<RegexObject> IdReplyPattern;
extern std::unique_ptr<List<RegexMatch>> IdReplyMatches;

// Of the window-class module, kept with the application's globals.
struct BaseClassProcRecord {
  LONG_PTR button = 0;
  LONG_PTR static_text = 0;
  LONG_PTR toolbar = 0;
};
struct WindowColourRecord {
  HWND window;
  COLORREF colour;
};
extern std::unique_ptr<BaseClassProcRecord> BaseClassProcs;
extern std::unique_ptr<List<WindowColourRecord>> WindowColours;

void InitAppGlobals();
void FreeAppGlobals();
