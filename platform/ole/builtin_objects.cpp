#include "platform/ole/builtin_objects.h"

namespace ole {
void RegisterBuiltinObjects() {}
}  // namespace ole
