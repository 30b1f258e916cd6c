// The text clipboard the edit boxes copy to and paste from: the desktop's when a real
// display runs, else one kept in the process.
#pragma once

#include <string>

namespace controls {

void SetClipboardGbk(const std::string& gbk);
std::string ClipboardGbk();

}  // namespace controls
