// Ids of the resource compiler's test script (a header as a program keeps one).
#pragma once
#define IDM_KOPEN 100
#define IDM_KEXIT 101
#define IDM_KCOPY (IDM_KOPEN + 0x10)
#define IDM_KHELP 0x200L
#define KSTR_FORMAT 9003
#define IDC_KNAME 300
#define IDC_KCANVAS 301
#define IDC_KHIDE 302
#define IDC_KLIST 303
#define KICON_ORDINAL 7
int NotAResourceLine(void); /* C declarations in a header are left alone */
