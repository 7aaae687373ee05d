// The X11 backend's keyboard and text tables: keysyms to Windows virtual-key
// codes, the extended-key rule of scan codes, and the Windows-1252 code of
// the typed characters X has no Latin-1 byte for.
#include "display/x11/x11_internal.h"
#include "core/cp1252.h"
#include <X11/keysym.h>

namespace vst::display::x11 {

namespace {
// Windows virtual-key codes (defined here: the X11 sources see no windows.h).
constexpr uint16_t kVkBack = 0x08, kVkTab = 0x09, kVkClear = 0x0C, kVkReturn = 0x0D;
constexpr uint16_t kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkPause = 0x13;
constexpr uint16_t kVkCapital = 0x14, kVkEscape = 0x1B, kVkSpace = 0x20, kVkPrior = 0x21;
constexpr uint16_t kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26;
constexpr uint16_t kVkRight = 0x27, kVkDown = 0x28, kVkSnapshot = 0x2C, kVkInsert = 0x2D;
constexpr uint16_t kVkDelete = 0x2E, kVkNumpad0 = 0x60, kVkMultiply = 0x6A, kVkAdd = 0x6B;
constexpr uint16_t kVkSeparator = 0x6C, kVkSubtract = 0x6D, kVkDecimal = 0x6E;
constexpr uint16_t kVkDivide = 0x6F, kVkF1 = 0x70, kVkNumLock = 0x90, kVkScroll = 0x91;

// Keysyms that do not lie in a run a range test can handle get a row each. Lookup scans the rows
// in order and stops at the first match, so a second row for a keysym would have no effect.
struct KeyRow {
    unsigned long keysym;
    uint16_t vk;
};
// Left and right modifiers, and the main and keypad forms of a key, share one code here: XK_Return
// and XK_KP_Enter both give 0x0D. IsExtendedKey holds the distinction, so a new row may need an
// entry there too. XK_KP_Begin is the keypad 5 with Num Lock off.
constexpr KeyRow kKeys[] = {
    {XK_BackSpace, kVkBack},
    {XK_Tab, kVkTab},
    {XK_ISO_Left_Tab, kVkTab},
    {XK_Clear, kVkClear},
    {XK_Return, kVkReturn},
    {XK_KP_Enter, kVkReturn},
    {XK_Shift_L, kVkShift},
    {XK_Shift_R, kVkShift},
    {XK_Control_L, kVkControl},
    {XK_Control_R, kVkControl},
    {XK_Alt_L, kVkMenu},
    {XK_Alt_R, kVkMenu},
    {XK_Meta_L, kVkMenu},
    {XK_Meta_R, kVkMenu},
    {XK_ISO_Level3_Shift, kVkMenu},
    {XK_Pause, kVkPause},
    {XK_Caps_Lock, kVkCapital},
    {XK_Escape, kVkEscape},
    {XK_space, kVkSpace},
    {XK_KP_Space, kVkSpace},
    {XK_Prior, kVkPrior},
    {XK_KP_Prior, kVkPrior},
    {XK_Next, kVkNext},
    {XK_KP_Next, kVkNext},
    {XK_End, kVkEnd},
    {XK_KP_End, kVkEnd},
    {XK_Home, kVkHome},
    {XK_KP_Home, kVkHome},
    {XK_Left, kVkLeft},
    {XK_KP_Left, kVkLeft},
    {XK_Up, kVkUp},
    {XK_KP_Up, kVkUp},
    {XK_Right, kVkRight},
    {XK_KP_Right, kVkRight},
    {XK_Down, kVkDown},
    {XK_KP_Down, kVkDown},
    {XK_KP_Begin, kVkClear},
    {XK_Print, kVkSnapshot},
    {XK_Insert, kVkInsert},
    {XK_KP_Insert, kVkInsert},
    {XK_Delete, kVkDelete},
    {XK_KP_Delete, kVkDelete},
    {XK_KP_Multiply, kVkMultiply},
    {XK_KP_Add, kVkAdd},
    {XK_KP_Separator, kVkSeparator},
    {XK_KP_Subtract, kVkSubtract},
    {XK_KP_Decimal, kVkDecimal},
    {XK_KP_Divide, kVkDivide},
    {XK_Num_Lock, kVkNumLock},
    {XK_Scroll_Lock, kVkScroll},
    // The punctuation keys of a US layout (the OEM codes).
    {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},
    {XK_comma, 0xBC},
    {XK_minus, 0xBD},
    {XK_period, 0xBE},
    {XK_slash, 0xBF},
    {XK_grave, 0xC0},
    {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD},
    {XK_apostrophe, 0xDE},
    {XK_less, 0xE2},
};

// Tries the contiguous runs first, then the table, then the Latin-1 letters. The result 0 means no
// code was found, which VirtualKeyOf relies on for its second try.
uint16_t Lookup(unsigned long ks) {
    // A letter key has one code whatever its case: XK_q and XK_Q both give 'A' + 16 = 0x51.
    if (ks >= XK_a && ks <= XK_z) return uint16_t('A' + (ks - XK_a));
    if (ks >= XK_A && ks <= XK_Z) return uint16_t('A' + (ks - XK_A));
    if (ks >= XK_0 && ks <= XK_9) return uint16_t('0' + (ks - XK_0));
    // XK_KP_7 gives 0x60 + 7 = 0x67, a different code from the 0x37 of the 7 in the main row.
    if (ks >= XK_KP_0 && ks <= XK_KP_9) return uint16_t(kVkNumpad0 + (ks - XK_KP_0));
    if (ks >= XK_F1 && ks <= XK_F24) return uint16_t(kVkF1 + (ks - XK_F1));
    for (const KeyRow& row : kKeys)
        if (row.keysym == ks) return row.vk;
    // Latin-1 letters of other layouts: their upper-case code, as Windows gives.
    if (ks >= 0xC0 && ks <= 0xFF && ks != 0xD7 && ks != 0xF7) return uint16_t(ks & ~0x20u);
    // The multiplication sign 0xD7 and the division sign 0xF7 end here too: they lie among the
    // Latin-1 letters but have no case to fold.
    return 0;
}

} // namespace

// Shift+1 keeps the code 0x31 because the base keysym is looked up, not the exclamation mark. A
// keypad key is looked up by its effective keysym: XK_KP_7 gives 0x67, XK_KP_Home gives 0x24.
uint16_t VirtualKeyOf(unsigned long base, unsigned long effective) {
    // The keypad follows Num Lock (and Shift), everything else its unshifted sign.
    bool keypad = (base >= XK_KP_Space && base <= XK_KP_9) ||
                  (effective >= XK_KP_Space && effective <= XK_KP_9);
    uint16_t vk = Lookup(keypad ? effective : base);
    // The second try helps a key whose base keysym has no code but whose effective one does. For a
    // keypad key it repeats the first lookup and changes nothing.
    if (!vk) vk = Lookup(effective);
    return vk;
}

// Takes the keysym, not the virtual-key code, because the code no longer tells the twins apart:
// XK_Home is extended, XK_KP_Home is not, and both map to 0x24. Right Shift is absent from the
// list, unlike right Control and right Alt.
bool IsExtendedKey(unsigned long ks) {
    switch (ks) {
    case XK_Insert:
    case XK_Delete:
    case XK_Home:
    case XK_End:
    case XK_Prior:
    case XK_Next:
    case XK_Left:
    case XK_Right:
    case XK_Up:
    case XK_Down:
    case XK_KP_Enter:
    case XK_KP_Divide:
    case XK_Control_R:
    case XK_Alt_R:
    case XK_ISO_Level3_Shift:
    case XK_Num_Lock:
    case XK_Print: return true;
    default: return false;
    }
}

// Keysyms from 0x01000000 up carry a Unicode code point in their low part: 0x010020AC becomes
// 0x20AC, the euro sign. The older named keysyms have numbers of their own with no such relation,
// so they are listed one by one. A keysym below that range and not listed gives 0.
uint32_t Cp1252OfKeysym(unsigned long ks) {
    if (ks >= 0x01000000) return Cp1252OfUnicode(uint32_t(ks - 0x01000000));
    switch (ks) {
    case XK_EuroSign: return 0x80;
    case XK_OE: return 0x8C;
    case XK_oe: return 0x9C;
    case XK_Scaron: return 0x8A;
    case XK_scaron: return 0x9A;
    case XK_Zcaron: return 0x8E;
    case XK_zcaron: return 0x9E;
    case XK_Ydiaeresis: return 0x9F;
    default: return 0;
    }
}

} // namespace vst::display::x11
