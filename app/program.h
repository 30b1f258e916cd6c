// The program's entry, its start-up order and its end.
#pragma once

// Start-up up to the message loop: globals, the program-end routine, the module
// initialisers and the main window with its whole set-up.
void StartProgram();

// StartProgram, the message loop, then the end of the process with exit code 0.
[[noreturn]] void ProgramEntry();

void InitGlobals();
void FreeGlobals();
void BuildMainWindow();
