#pragma once

#include <sys/resource.h>

// Caps one resource of this helper process for good (soft and hard limit alike).
inline void limitResource(int resource, rlim_t value) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer build reserves terabytes of shadow address space at start, so an address-space
    // limit would stop it from running at all; there the reader's time limits alone bound it.
    if (resource == RLIMIT_AS)
        return;
#endif
    const rlimit l{value, value};
    setrlimit(resource, &l);
}
