// The train page: the trains between two stations, cut out of the first table of the
// timetable site's page loaded in the hidden browser.
#pragma once

#include "platform/runtime/types.h"

void SizeTrainList();                   // created event of TrainPage
void QueryTrains();                     // clicked event of 按钮1
void FetchTimetable(const Text& url);
