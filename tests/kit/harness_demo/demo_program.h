// The harness demo program's entry and the state its tests look at.
#pragma once
#include "windows.h"

int DemoMain(uint16_t hInstance, uint16_t hPrevInstance, char* cmdLine, int nCmdShow);
extern int nDemoClicks;
extern char szDemoTyped[64];
