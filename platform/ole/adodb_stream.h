// The "adodb.stream" object: a byte buffer read and written as bytes or as text in a
// named character set.
#pragma once

#include "platform/ole/automation.h"

namespace ole {
AutomationObject CreateAdodbStream();
}
