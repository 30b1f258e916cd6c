// What the pages with a list of keys share.
#pragma once

#include "platform/runtime/runtime.h"

// A control of a page window, its name written in UTF-8 as the layouts give it.
ControlRef PageControl(const char* window, const char* control_utf8);

// True when a row of the list holds the key in that column; the user is then told, with
// the "添加失败" message box, that the key is listed already.
bool RefuseListedKey(const ControlRef& list, int column, const Text& key);
