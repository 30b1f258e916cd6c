/*
 * Defines the state that the pages share and creates or releases it as a whole. InitAppGlobals has
 * to run before the page handlers, which dereference these pointers without testing them. The web
 * page and regex headers are included because globals.h only declares those classes, while
 * creating and deleting their objects takes the full types.
 */
#include "app/globals.h"

#include "platform/runtime/regex.h"
#include "webpage/web_page.h"

std::unique_ptr<SkinFrame> Frame;
Text LatestVersion;
ULONG_PTR GdiplusToken = 0;
std::unique_ptr<List<Text>> AreaWords;
std::unique_ptr<WebPage> AreaCodeDocument;
std::unique_ptr<WebPage> TimetableDocument;
std::int32_t AddedIdRow = 0;
std::int32_t IdQueryIndex = 0;
Text IdReply;
std::unique_ptr<RegexObject> IdReplyPattern;
std::unique_ptr<List<RegexMatch>> IdReplyMatches;
std::unique_ptr<BaseClassProcRecord> BaseClassProcs;
std::unique_ptr<List<WindowColourRecord>> WindowColours;

void InitAppGlobals() {
  Frame = std::make_unique<SkinFrame>();
  LatestVersion.clear();
  GdiplusToken = 0;
  AreaWords = std::make_unique<List<Text>>();
  AreaCodeDocument = std::make_unique<WebPage>();
  TimetableDocument = std::make_unique<WebPage>();
  AddedIdRow = 0;
  IdQueryIndex = 0;
  IdReply.clear();
  IdReplyPattern = std::make_unique<RegexObject>();
  IdReplyMatches = std::make_unique<List<RegexMatch>>();
  BaseClassProcs = std::make_unique<BaseClassProcRecord>();
  WindowColours = std::make_unique<List<WindowColourRecord>>();
}

// The pointers are null afterwards; GdiplusToken and the two integers keep their values.
void FreeAppGlobals() {
  Frame.reset();
  LatestVersion.clear();
  AreaWords.reset();
  AreaCodeDocument.reset();
  TimetableDocument.reset();
  IdReply.clear();
  IdReplyPattern.reset();
  IdReplyMatches.reset();
  BaseClassProcs.reset();
  WindowColours.reset();
}
