// The window classes the frame registers at start-up, and small window helpers.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

extern HINSTANCE ModuleInstance;

int RegisterWindowClasses();
LRESULT CALLBACK FillBackgroundButtonProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FillBackgroundToolbarProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FillBackgroundStaticProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
std::int64_t LookUpWindowColour(HWND window);
int WindowWidth(HWND window);
int WindowHeight(HWND window);
// A routine's address in the integer form window procedures are stored in.
LONG_PTR RoutineToInt(WNDPROC routine);
