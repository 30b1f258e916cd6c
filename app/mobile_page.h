// The mobile-number page: a list of numbers and one result row per number with its
// province, city and carrier, each fetched from the mobile-number lookup service.
#pragma once

#include <cstdint>

#include "platform/runtime/types.h"

void QueryMobileNumbers();  // clicked event of 按钮1
void AddMobileNumber();     // clicked event of 按钮2

Text FetchMobileProvince(std::int64_t number);
Text FetchMobileCity(std::int64_t number);
Text FetchMobileCarrier(std::int64_t number);
