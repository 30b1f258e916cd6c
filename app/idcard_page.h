// The ID-card page: a list of ID-card numbers and one result row per number with the
// address, sex and birthday that the public lookup form returns.
#pragma once

#include "platform/runtime/types.h"

void AddIdNumber();     // clicked event of 按钮2
void QueryIdNumbers();  // clicked event of 按钮1

bool IsIdNumber(const Text& text);  // holds a run of 15 or 18 digits
void FetchIdInfo(const Text& id, Text& address, Text& sex, Text& birthday);
