#include "frame/control_module.h"

// The page container is the module's only control so far; its records come with it.
void InitControlGlobals() {}
void FreeControlGlobals() {}
