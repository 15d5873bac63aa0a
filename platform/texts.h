// Allocation shared by the operations that hand out new texts, and the formatting of the fatal messages.
#pragma once

#include <cstddef>

// A block of `bytes` bytes; raises the fatal report when memory runs out.
void* AllocateBlock(size_t bytes);
inline char* AllocateText(size_t bytes) { return static_cast<char*>(AllocateBlock(bytes)); }

// The system folder as the system reports it, as a new text; null when it cannot be read. For a 32-bit tool on 64-bit
// Windows this names System32, which the system maps to SysWOW64 for it.
char* SystemFolder();
