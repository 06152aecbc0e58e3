/*
 * Thin wrappers over glibc's mallopt and malloc_trim for the process heap.
 */
#include "platform/heap.h"

#include <malloc.h>

namespace heap {

void limitArenas() {
    mallopt(M_ARENA_MAX, 2);
}

void giveBackFree() {
    malloc_trim(0);
}

} // namespace heap
