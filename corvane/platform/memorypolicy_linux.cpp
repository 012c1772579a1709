#include "memorypolicy.h"

#include <malloc.h>

namespace memorypolicy {

bool returnLargeBlocks()
{
    // Setting either value by hand also stops the library from raising
    // both on its own.
    return mallopt(M_MMAP_THRESHOLD, int(largeBlockBytes)) == 1 &&
           mallopt(M_TRIM_THRESHOLD, int(largeBlockBytes)) == 1;
}

} // namespace memorypolicy
