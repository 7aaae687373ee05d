// KERNEL start-up: creates the module handles (the program's instance among them)
// and the Windows directory before the other rooms come up.
#include "kernel/kernel_internal.h"
#include "kernel/kernel_private.h"

namespace vst::kernel {

void InitKernel() {
    ModuleHandleOf("KERNEL");
    WindowsDirectory();
}

} // namespace vst::kernel
