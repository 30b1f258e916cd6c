// Global memory blocks: movable or fixed, locked to reach their bytes.
// Every live block is counted so tests can check that nothing leaks.
#pragma once

#include "platform/win32/win32_types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// Keeps the handle of a movable block valid; a fixed block may come back at a new address.
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
LPVOID WINAPI GlobalLock(HGLOBAL hMem);
BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
// NULL on success, the handle again on failure (an unknown or already freed handle).
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);

namespace global_memory {
// How many blocks are allocated and not yet freed.
int LiveBlockCount();
}  // namespace global_memory
