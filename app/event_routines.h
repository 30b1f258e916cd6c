// Binds the routine names that the layouts give to the program's event handlers.
#pragma once

void RegisterEventRoutines();
