// The landline page: the address of a number (a picture served by the phone-directory site,
// or its text), the city of the area code and the places that share it.
#pragma once

#include "platform/runtime/types.h"

void QueryLandline();                   // clicked event of 按钮1
void QueryAreaCode(const Text& url);    // the area-code page, read in the hidden browser
void FormatPlaceList(const Text& text); // writes 编辑框3
