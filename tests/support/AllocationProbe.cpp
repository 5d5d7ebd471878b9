#include "AllocationProbe.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> probing{false};
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> refuseFrom{0};
std::atomic<bool> refused{false};
} // namespace

// Replacing the global allocation functions is the one way to see, or refuse, every request the
// layer makes; they stay plain malloc/free so the sanitizers still watch the memory.
void* operator new(std::size_t Size)
{
    if (probing.load(std::memory_order_relaxed)) {
        std::size_t seen = largest.load(std::memory_order_relaxed);
        while (Size > seen && !largest.compare_exchange_weak(seen, Size)) {
        }
    }
    if (std::size_t threshold = refuseFrom.load(std::memory_order_relaxed);
        threshold != 0 && Size >= threshold && refuseFrom.compare_exchange_strong(threshold, 0)) {
        refused = true;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(Size == 0 ? 1 : Size))
        return memory;
    throw std::bad_alloc();
}

// Libraries ask for memory without exceptions too (Qt's JSON reader does); left to the runtime,
// those requests would come from an allocator other than the one the replaced delete hands back
// to, which the sanitizers rightly call a mismatch.
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(Size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* Memory, const std::nothrow_t&) noexcept
{
    std::free(Memory);
}

void operator delete(void* Memory) noexcept
{
    std::free(Memory);
}

void operator delete(void* Memory, std::size_t) noexcept
{
    std::free(Memory);
}

namespace TestSupport {

AllocationProbe::AllocationProbe()
{
    largest = 0;
    probing = true;
}

AllocationProbe::~AllocationProbe()
{
    probing = false;
}

std::size_t AllocationProbe::Largest() const
{
    return largest.load();
}

void FailNextAllocationOfAtLeast(std::size_t MinimumSize)
{
    if (MinimumSize != 0)
        refused = false;
    refuseFrom = MinimumSize;
}

bool AllocationWasRefused()
{
    return refused.load();
}

} // namespace TestSupport
