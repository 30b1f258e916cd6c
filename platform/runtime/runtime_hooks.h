// What a host (the program's entry, the driver, tests) sets up around the runtime.
#pragma once

#include <functional>

#include "platform/runtime/types.h"
#include "platform/win32/win32_types.h"

namespace runtime {

void SetProgramDirectory(const Text& directory);

// Headless hosts answer message boxes themselves; without a responder a real modal box is shown.
using MessageBoxResponder = std::function<int(const Text& text, const Text& title, UINT style)>;
void SetMessageBoxResponder(MessageBoxResponder responder);

// Where "open in the default browser" goes; by default xdg-open, started without a shell.
using UrlOpener = std::function<bool(const Text& url)>;
void SetUrlOpener(UrlOpener opener);

int ExitCode();

}  // namespace runtime
