// The IP address page: a list of addresses and one result row per address with the
// location that the IP location site gives for it.
#pragma once

#include "platform/runtime/types.h"

void QueryIpAddresses();  // clicked event of 按钮1
void AddIpAddress();      // clicked event of 按钮2

Text FetchIpLocation(const Text& address);
