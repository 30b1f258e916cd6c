// Where the services live: Config.ini beside the program, section Services.
#pragma once

#include "platform/runtime/types.h"

// Scheme and host (with an optional port) of a service, without a trailing slash.
// Keys: UpdateServer, DownloadServer, MobileService, DirectorySite, IpSite, TimetableSite, IdCardForm.
Text ServiceBase(const char* key);

// The download server's base with its port: 8080 unless the setting names one.
Text DownloadServerWithPort();

Text ConfigFilePath();
