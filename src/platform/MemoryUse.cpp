#include "platform/MemoryUse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sw::MemoryUse {

void KeepLargeBlocksApart() {
#if defined(__GLIBC__)
  // A fixed threshold: glibc would otherwise raise it after the first large free, and later pictures
  // would come from the heap, whose pages it seldom returns.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void ReturnFreePages() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace sw::MemoryUse
