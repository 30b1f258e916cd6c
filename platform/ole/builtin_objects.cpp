/*
 * Ties three ProgIDs to two factories; both XMLHTTP names create the same class, and
 * RegisterProgId lower-cases the spellings used here.
 */
#include "platform/ole/builtin_objects.h"

#include "platform/ole/adodb_stream.h"
#include "platform/ole/automation.h"
#include "platform/ole/xmlhttp_object.h"

namespace ole {
void RegisterBuiltinObjects() {
  RegisterProgId("adodb.stream", CreateAdodbStream);
  RegisterProgId("MSXML2.XMLHTTP", CreateXmlHttp);
  RegisterProgId("Microsoft.XMLHTTP", CreateXmlHttp);
}
}  // namespace ole
