// Identifiers shared by the resource script and the program: menu commands,
// string-table numbers and dialog control ids.
#ifndef VISTREL_RESOURCE_H
#define VISTREL_RESOURCE_H

// Menu and accelerator commands.
#define IDM_OPEN 100
#define IDM_SAVE 101
#define IDM_PRINT 102
#define IDM_EXIT 103
#define IDM_ABOUT 104
#define IDM_RUNCLIPBOARD 105
#define IDM_COPY 250
#define IDM_PASTE 251
#define IDM_TILE 300
#define IDM_CASCADE 301
#define IDM_ARRANGE 302
#define IDM_CLOSEALL 303
#define IDM_GRABWINDOW 375
#define IDM_GRABCLIENT 376
#define IDM_GRABDESKTOP 377
#define IDM_GRABAREA 378
#define IDM_HIDEONGRAB 379
#define IDM_HELPINDEX 500
#define IDM_TECHSUPPORT 503
#define IDM_SYSSEPARATOR 999
#define IDM_FIRSTCHILD 4100

// The MDI client's child id.
#define ID_MDICLIENT 3244

// String table.
#define IDS_WINBITMAP 22
#define IDS_OS2BITMAP 23
#define IDS_OPENTITLE 24
#define IDS_SAVETITLE 25
#define IDS_OPENTEMPLATE 26
#define IDS_SAVETEMPLATE 27
#define IDS_RGB 28
#define IDS_RLE4 30
#define IDS_RLE8 31
#define IDS_SCRNGRAB 37
#define IDS_PRINTDONE 800

// The Open dialog's extra button.
#define IDC_IMAGEINFO 100

// The Save dialog's options.
#define IDC_OPTIONS 101
#define IDC_FMT_WINDOWS 102
#define IDC_FMT_RLE4 103
#define IDC_FMT_RLE8 104
#define IDC_FMT_OS2 105
#define IDC_BITS_1 106
#define IDC_BITS_4 107
#define IDC_BITS_8 108
#define IDC_BITS_24 109
#define IDC_FRAME_TYPES 110
#define IDC_FRAME_COLORS 111

// The Image Info dialog's value fields and the label that can hide.
#define IDC_INFO_FILE 200
#define IDC_INFO_KIND 201
#define IDC_INFO_WIDTH 202
#define IDC_INFO_HEIGHT 203
#define IDC_INFO_COLORS 204
#define IDC_INFO_COMPRESSION 205
#define IDC_INFO_COMPLABEL 206

// Controls the common file dialogs drive.
#define IDC_FD_CURDIR 1088
#define IDC_FD_TYPESLABEL 1089
#define IDC_FD_NAMELABEL 1090
#define IDC_FD_DRIVESLABEL 1091
#define IDC_FD_FILES 1120
#define IDC_FD_DIRS 1121
#define IDC_FD_TYPES 1136
#define IDC_FD_DRIVES 1137
#define IDC_FD_NAME 1152
#define IDC_FD_HELP 1038

#endif
