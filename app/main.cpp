/*
 * Picks the SDL display before anything else runs and exits with 1 when there is none.
 */
#include <cstdio>
#include <string>

#include "app/program.h"
#include "platform/display/display.h"

int main() {
  std::string why_not;
  if (!display::UseSdlDisplay(&why_not)) {
    std::fprintf(stderr, "Tavrel needs a graphical display and found none: %s\n", why_not.c_str());
    return 1;
  }
  ProgramEntry();
}
