#include "core/platform/free_memory.h"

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
