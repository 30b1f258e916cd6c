/*
 * Reads a service's base from the ini file, falls back to a loopback address and trims it so that
 * callers can append a path that starts with a slash.
 */
#include "app/settings.h"

#include <cstring>

#include "platform/runtime/runtime.h"

namespace {

// The stand-in services of scripts/run listen here.
const char kLoopbackServices[] = "http://127.0.0.1:8731";
// Has no port, so DownloadServerWithPort adds :8080 to it.
const char kLoopbackDownload[] = "http://127.0.0.1";

Text WithoutTrailingSlashes(Text base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// For [::1]:81 the search starts at the closing bracket, index 4, and finds the colon at 5; for
// [::1] it finds none.
bool HasPort(const Text& base) {
  std::size_t host_start = base.find("://");
  host_start = host_start == Text::npos ? 0 : host_start + 3;
  std::size_t bracket = base.find(']', host_start);  // an IPv6 literal holds colons of its own
  std::size_t from = bracket == Text::npos ? host_start : bracket;
  return base.find(':', from) != Text::npos;
}

}  // namespace

Text ConfigFilePath() { return ProgramDirectory() + "/Config.ini"; }

Text ServiceBase(const char* key) {
  const char* fallback = std::strcmp(key, "DownloadServer") == 0 ? kLoopbackDownload : kLoopbackServices;
  Text base = ReadIniText(ConfigFilePath(), "Services", key, fallback);
  base = WithoutTrailingSlashes(base);
  // A setting made only of slashes is empty by now and takes the fallback too.
  return base.empty() ? Text(fallback) : base;
}

Text DownloadServerWithPort() {
  Text base = ServiceBase("DownloadServer");
  return HasPort(base) ? base : base + ":8080";
}
