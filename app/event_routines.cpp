/*
 * Ties the routine names that the layouts carry as text to the functions that handle them.
 * RegisterLayouts runs this after it has registered its layouts. A layout knows a handler only by
 * its string, so the compiler cannot notice a mismatch: renaming one means changing the string
 * here and in layouts.cpp together.
 */
#include "app/event_routines.h"

#include "app/home_page.h"
#include "app/idcard_page.h"
#include "app/ip_page.h"
#include "app/landline_page.h"
#include "app/mobile_page.h"
#include "app/program.h"
#include "app/train_page.h"
#include "frame/skin_frame.h"
#include "platform/runtime/runtime.h"

void RegisterEventRoutines() {
  RegisterEventRoutine("BuildMainWindow", BuildMainWindow);
  RegisterEventRoutine("CheckForUpdate", CheckForUpdate);
  RegisterEventRoutine("QueryMobileNumbers", QueryMobileNumbers);
  RegisterEventRoutine("AddMobileNumber", AddMobileNumber);
  RegisterEventRoutine("QueryIpAddresses", QueryIpAddresses);
  RegisterEventRoutine("AddIpAddress", AddIpAddress);
  RegisterEventRoutine("QueryIdNumbers", QueryIdNumbers);
  RegisterEventRoutine("AddIdNumber", AddIdNumber);
  RegisterEventRoutine("QueryLandline", QueryLandline);
  RegisterEventRoutine("SizeTrainList", SizeTrainList);
  RegisterEventRoutine("QueryTrains", QueryTrains);
  RegisterEventRoutine("OnChooserCreated", OnChooserCreated);
  RegisterEventRoutine("OnChooserSizeChanged", OnChooserSizeChanged);
  RegisterEventRoutine("OnChooserDestroy", OnChooserDestroy);
}
