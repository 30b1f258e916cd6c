// The control module's lists: the controls it made and the parents it routes for.
#pragma once

void InitControlGlobals();
void FreeControlGlobals();
