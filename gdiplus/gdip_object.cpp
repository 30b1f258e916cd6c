/*
 * Defines the status shared by the wrappers and starts GDI+ with its background thread and
 * external codecs enabled.
 */
#include "gdiplus/gdip_object.h"

#include "app/globals.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

Status LastStatus = Ok;

void InitGdiplusModule() { StartGdiplus(); }

ULONG_PTR StartGdiplus(OptionalArg<UINT32> version) {
  GdiplusStartupInput input{};
  input.GdiplusVersion = version.Or(1);
  input.DebugEventCallback = nullptr;
  input.SuppressBackgroundThread = FALSE;
  input.SuppressExternalCodecs = FALSE;
  // Stays 0 if start-up writes no token.
  ULONG_PTR token = 0;
  GdiplusStartup(&token, &input, nullptr);
  GdiplusToken = token;
  return token;
}
