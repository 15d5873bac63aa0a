// What the operations of the platform share: the allocation of new texts, the system folder and what is loaded from it.
#pragma once

#include <cstddef>

#include "platform/win32.h"

// A block of `bytes` bytes; raises the fatal report when memory runs out.
void* AllocateBlock(size_t bytes);
inline char* AllocateText(size_t bytes) { return static_cast<char*>(AllocateBlock(bytes)); }

// The system folder as the system reports it, as a new text; null when it cannot be read. For a 32-bit tool on 64-bit
// Windows this names System32, which the system maps to SysWOW64 for it.
char* SystemFolder();

// Loads the library `name` (a file name) from the system folder by its full path, never from the tool's folder or the
// current directory, whatever the loader's search; LOAD_WITH_ALTERED_SEARCH_PATH makes the system look for the
// libraries it imports beside it too, not beside the tool. Null when it cannot be loaded.
HMODULE LoadFromSystemFolder(const char* name);
