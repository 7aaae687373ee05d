// The clipboard viewer: a small program of the platform that shows what the
// clipboard holds (the formats on offer and, for a picture, the picture).
#pragma once
#include "windows.h"

int ClipbrdWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, int nCmdShow);
