// The program, started once per test process inside it, against a stand-in whose lookup
// services answer slowly so that timers come due while a query runs.
#pragma once

#include "../../support/program_session.h"
#include "app/program.h"
#include "platform/display/display.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_hooks.h"

namespace during_requests {

inline void StartProgramOnce() {
  static testing_support::ProgramSession standin({"--fail", "slow:400:/card.php", "--fail", "slow:400:/phone/"});
  static bool started = false;
  if (started) return;
  started = true;
  display::UseHeadlessDisplay(1280, 800);
  runtime::SetProgramDirectory(standin.directory());
  runtime::SetMessageBoxResponder([](const Text&, const Text&, UINT) { return IDOK; });
  StartProgram();
  // Globals are released before the stand-in goes, as at the program's real end.
  std::atexit(RunProgramEndRoutine);
}

}  // namespace during_requests
