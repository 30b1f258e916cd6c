#include "app/event_routines.h"

#include "app/home_page.h"
#include "app/program.h"
#include "platform/runtime/runtime.h"

void RegisterEventRoutines() {
  RegisterEventRoutine("BuildMainWindow", BuildMainWindow);
  RegisterEventRoutine("CheckForUpdate", CheckForUpdate);
}
