// Registers the ProgIDs this layer implements; run once before the first creation.
#pragma once

namespace ole {
void RegisterBuiltinObjects();
}
