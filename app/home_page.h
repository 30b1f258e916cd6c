// The home page's update check, run when the page is created.
#pragma once

#include "platform/runtime/types.h"

void CheckForUpdate();

// True when the published version text sorts strictly after the local one, byte by byte.
bool IsNewerVersion(const Text& published, const Text& local);
