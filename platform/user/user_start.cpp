// USER's start: the core, then the parts above it in the order they lean on
// each other (the clipboard, dialogs and controls, menus and MDI, help).
#include "user/user.h"
#include "user/clipboard/clipboard_internal.h"
#include "user/core/user_internal.h"
#include "user/dialogs/controls_internal.h"
#include "user/help/winhelp_internal.h"
#include "user/menus/menu_internal.h"

void vst::user::InitUser() {
    InitUserCore();
    InitClipboard();
    InitDialogs();
    InitMenus();
    InitHelp();
}
