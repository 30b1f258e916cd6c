// Hooks between the layer's own files: what one part tells another when windows change.
#pragma once

#include "platform/win32/region.h"
#include "platform/win32/window_tree.h"

namespace win32 {

// paint.cpp
void InvalidateClientArea(Window& window, const PixelRegion& client_area, bool erase, bool with_children);
void InvalidateWholeWindow(Window& window, bool erase);
// A rectangle of `parent`'s client area that a child uncovered or covered.
void InvalidateParentRect(HWND parent, const RECT& rect_in_parent);
// Call after anything that can make a window need WM_PAINT or change whether it is shown
// (invalidation, internal paint, visibility or style, parent).
void NotePaintChange();
bool PaintPending();
// Sends WM_PAINT to every window that needs it, parents first.
void PaintPendingWindows();
// The part of a window's client area that can be seen, in root pixels.
PixelRegion VisibleClientInRoot(const Window& window);

// message_queue.cpp
void ForgetWindowMessages(HWND hwnd);
bool IsGuiThread();
void PostToFront(const MSG& msg);
DWORD NowMs();

// mouse_input.cpp and focus.cpp
// Turns the oldest raw input into a message for its target; false when no input waits.
// Input the layer consumes itself (a move loop's mouse moves) yields no message.
bool NextInputMessage(MSG* out);
bool InputPending();
// A character made from a key press, delivered before any later input.
void QueueCharacterFirst(HWND target, unsigned byte);
void ForgetWindowInput(HWND hwnd);
// Begins the move (HTCAPTION) or sizing loop for a top-level window while the button is held.
void StartMoveSizeLoop(HWND top, int hit_code);
bool LeftButtonDown();
void ActivateTopLevel(HWND top, int how);
// When `leaving` (being hidden or destroyed) is the active window: activate its owner, or else the
// topmost other visible top-level window.
void ActivateOtherThan(HWND leaving);

// window_tree.cpp
// Sends WM_SIZE / WM_MOVE for the window's current rectangle (DefWindowProc's answer to
// WM_WINDOWPOSCHANGED).
void SendSizeAndMove(HWND hwnd, const WINDOWPOS& pos);
RECT WorkArea();
void ApplyShowMode(HWND top, ShowMode mode);

}  // namespace win32
