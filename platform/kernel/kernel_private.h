// Declarations shared by the KERNEL room's own files (not for other rooms).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vst::kernel {

// Makes BytesAvailable answer for a resource's read-only bytes once it is loaded.
void IndexResourceBytes(const void* p, size_t size);

// The module handles (created on first use): "KERNEL", "USER", "GDI", "VSTCNTRL",
// and "VISTREL", the program's own module. 0 for any other name.
uint16_t ModuleHandleOf(const std::string& upperName);

} // namespace vst::kernel
