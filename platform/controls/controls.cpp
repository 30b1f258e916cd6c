/*
 * RegisterControlClasses has an empty body, so a call changes nothing.
 */
#include "platform/controls/controls.h"

namespace controls {
void RegisterControlClasses() {}
}  // namespace controls
