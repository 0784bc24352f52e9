/*
 * Passes node storage requests straight to the calling thread's small-block pools, keeping no
 * state.
 */
#include "common/pooledallocator.h"

#include "common/smallblockheap.h"

namespace Common {

void* PooledAllocator::allocate(unsigned int size) const { return SmallBlockHeap::take(size); }

void PooledAllocator::deallocate(void* storage) const { SmallBlockHeap::give(storage); }

}  // namespace Common
