#include "app/globals.h"

#include "platform/runtime/regex.h"
#if __has_include("webpage/web_page.h")
#include "webpage/web_page.h"
#define TAVREL_HAVE_WEBPAGE 1
#else
class WebPage {};
#endif
#define TAVREL_HAVE_REGEX 1

std::unique_ptr<SkinFrame> Frame;
Text LatestVersion;
std::int32_t GdiplusToken = 0;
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
#ifdef TAVREL_HAVE_WEBPAGE
  AreaCodeDocument = std::make_unique<WebPage>();
  TimetableDocument = std::make_unique<WebPage>();
#endif
  AddedIdRow = 0;
  IdQueryIndex = 0;
  IdReply.clear();
#ifdef TAVREL_HAVE_REGEX
  IdReplyPattern = std::make_unique<RegexObject>();
  IdReplyMatches = std::make_unique<List<RegexMatch>>();
#endif
  BaseClassProcs = std::make_unique<BaseClassProcRecord>();
  WindowColours = std::make_unique<List<WindowColourRecord>>();
}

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
