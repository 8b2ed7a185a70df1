#pragma once

// After a large load (the business's big lists, 80 MB of pages taken apart on several threads)
// the C library keeps the memory those pages used, freed but not given back, in the arenas of
// the threads that used it. Giving it back to the system keeps the application's resident size
// to what it holds.
namespace freed_memory {

// Sets how the C library's allocator places big blocks, for a process that loads the big lists:
// call once at start, before any list is loaded. Does nothing where the C library has no such
// settings.
void placeBigBlocksApart();

// Gives freed memory back to the system, on a worker thread; does nothing where the C library
// offers no way to.
void giveBack();

}  // namespace freed_memory
