// The Windows 3.x API as the program sees it: 16-bit types, documented constants
// and the KERNEL, USER and GDI functions under their documented names.
// Written for this platform; each section header below lists what it declares.
#pragma once
#include "win16/types.h"
#include "win16/kernel.h"
#include "win16/user.h"
#include "win16/user_parts.h"
#include "win16/gdi.h"
