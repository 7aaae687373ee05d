// MessageBeep: the platform makes no sound; it counts the beeps, which tests read.
#include "user/core/user_internal.h"

namespace {
unsigned g_beeps = 0;
} // namespace

unsigned vst::user::BeepCount() {
    return g_beeps;
}

void MessageBeep(UINT type) {
    (void)type;
    ++g_beeps;
}
