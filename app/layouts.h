// The eight windows of the program, kept as data for the runtime to load.
#pragma once

void RegisterLayouts();
