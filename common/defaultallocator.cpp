/*
 * Serves node storage from the global operator new and returns it through the matching delete.
 */
#include "common/defaultallocator.h"

#include <new>

namespace Common {

void* DefaultAllocator::allocate(unsigned int size) const { return ::operator new(size); }

void DefaultAllocator::deallocate(void* storage) const { ::operator delete(storage); }

}  // namespace Common
