#include "core/platform/free_memory.h"

// Any header of the C library defines __GLIBC__; without one the test below never held,
// and the trim was never called.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sorvex {

void ReturnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace sorvex
