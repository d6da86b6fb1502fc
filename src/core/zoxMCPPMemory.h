#pragma once
/*
  The preprocessor's heap. The copy of libmcpp the engine links
  (cmake/MakeMcppCopy.cmake) calls zox_mcpp_malloc, zox_mcpp_realloc and
  zox_mcpp_free instead of the C library's, for two reasons:
  - the library does not free everything it allocates (over the definition
    fuzzer's seeds, about half of its 64 KiB buffers stay behind; a run
    that ends on an error abandons its whole include stack). Every block of
    the library is on
    a list from its allocation to its free, and what is left once a run's
    texts have been given back is freed with FreeLeftovers. Nothing of the
    library lives from one run to the next: it starts each run afresh;
  - every run allocates the same large blocks (a 64 KiB buffer per file
    read, its work buffers, its output and report texts grown in steps of
    128 KiB) and frees them again. Blocks that large are mapped and unmapped
    by the C library each time (and under AddressSanitizer filled and
    quarantined as well), which cost the definition fuzzer most of its time.
    Freed large blocks are kept for the next run instead. Each block carries
    its capacity, so realloc within it moves nothing.

  Threads: any; one lock guards the heap. FreeLeftovers only between runs,
  under the parser's mutex (zoxMCPPOutput's destructor).
*/
#include <cstddef>

extern "C" {
void* zox_mcpp_malloc(size_t size);
void* zox_mcpp_realloc(void* body, size_t size);
void zox_mcpp_free(void* body);
}

namespace zoxMCPPMemory {
// Frees every block the library still holds; answers how many there were.
size_t FreeLeftovers();
// Blocks the library holds now.
size_t LiveBlocks();
}
