// Pumping the one GUI thread's messages, for the runtime, the driver and tests.
#pragma once

#include <cstddef>

#include "platform/win32/win32.h"

namespace win32 {

// Dispatches what is queued now (posted messages, input), then due timers and pending
// paints, presents what changed, and returns. Messages posted meanwhile wait for the next call.
void ProcessPendingMessagesOnce();
// ProcessPendingMessagesOnce `times` times over, as a loop does after each of that many items;
// the passes left once nothing waits are skipped, since each would return at once.
void ProcessPendingMessagesTimes(std::size_t times);
// Pumps messages for `ms` milliseconds of real time (returns early only on WM_QUIT, which it
// leaves in the queue).
void RunMessagesFor(int ms);
// True once PostQuitMessage ran and the WM_QUIT has not been retrieved yet.
bool QuitPending();
// Something a pump has to look at has come (a message, input, a window to paint, a timer, a
// new display): the next ProcessPendingMessagesOnce looks instead of returning at once. Any thread.
void WakePump();

}  // namespace win32
