// The XMLHTTP request object (both ProgIDs): synchronous requests only.
#pragma once

#include "platform/ole/automation.h"

namespace ole {
AutomationObject CreateXmlHttp();
}
