/*
 * Replaces every global allocation and release operator with malloc and free, counting the
 * allocations made while the calling thread's flag is set. The flag and the count are
 * thread_local, so start and stop must run on the thread being measured, and no other thread's
 * allocations reach its count.
 */
#include "tests/host/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local size_t allocations = 0;

}  // namespace

namespace testing_support {

void startCountingAllocations() {
    allocations = 0;
    counting = true;
}

size_t stopCountingAllocations() {
    counting = false;
    return allocations;
}

}  // namespace testing_support

// Every replaceable form is replaced, so that each allocation pairs with its
// release here, also where a sanitizer would otherwise supply some forms itself.
namespace {

void* countedAllocation(std::size_t size) noexcept {
    if (counting) ++allocations;
    // A zero-size request asks for one byte, so it gets a distinct non-null pointer where
    // malloc(0) might return null and the throwing form would then report bad_alloc.
    return std::malloc(size == 0 ? 1 : size);
}

void* countedAllocationOrThrow(std::size_t size) {
    if (void* memory = countedAllocation(size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return countedAllocationOrThrow(size); }
void* operator new[](std::size_t size) { return countedAllocationOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
