// The program's entry: opens the view, runs the start-up and the message loop until the core stops.
#pragma once

#include "WinApi.h"

// Returns the wParam of the last window message the loop took (0 after a close by Quit).
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
