// The numbered error messages, on the program's ground floor with its globals:
// every part of the program reports a failure where it happens with ErrorBox.
#pragma once
#include "windows.h"

// Error numbers shown by ErrorBox.
#define ERR_NOTBITMAP 0
#define ERR_NOMEMORY 1
#define ERR_READFILE 2
#define ERR_LOCKMEM 3
#define ERR_OPENFILE 4
#define ERR_PALETTE 5
#define ERR_GETDC 6
#define ERR_MDICHILD 7
#define ERR_BITMAP 8
#define ERR_GDIFAIL9 9
#define ERR_GDIFAIL10 10
#define ERR_PAINTDDB 11
#define ERR_GDIFAIL12 12
#define ERR_STARTDOC 13
#define ERR_NOGDI 14
#define ERR_SETABORTPROC 15
#define ERR_STARTPAGE 16
#define ERR_NEWFRAME 17
#define ERR_ENDPAGE 18
#define ERR_ENDDOC 19
#define ERR_ANIMATEONE 20
#define ERR_NOTIMER 21
#define ERR_NOTHINGTOCOPY 22
#define ERR_CLIPBUSY 23
#define ERR_CLIPEMPTY 24
#define ERR_GDIFAIL 25
#define ERR_FILENOTFOUND 26
#define ERR_WRITEBITMAP 27
#define NUM_ERRORS 28

void ErrorBox(int16_t nError);
// The text ErrorBox shows for a number.
LPCSTR ErrorText(int16_t nError);
