// Start-up of the GDI+ object library.
#pragma once

#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/runtime/types.h"

// Starts GDI+ (version 1) once, before the main window loads, and keeps the token in
// the application global GdiplusToken. There is no shutdown.
void InitGdiplusModule();
// Requests `version` (1 when omitted); returns the token. The status is not examined.
ULONG_PTR StartGdiplus(OptionalArg<UINT32> version = {});
