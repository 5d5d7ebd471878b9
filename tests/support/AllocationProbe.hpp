#pragma once

#include <cstddef>

namespace TestSupport {

// Records the largest single request to the global operator new while it lives, to show that
// a length read from input was checked against the input before memory was reserved for it.
class AllocationProbe
{
public:
    AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;
    ~AllocationProbe();

    std::size_t Largest() const;
};

// The next request to the global operator new of at least MinimumSize bytes fails with
// std::bad_alloc, as it would on an exhausted heap; smaller requests (the toolkit's own
// bookkeeping) and every later one succeed. Zero disarms a failure still waiting.
void FailNextAllocationOfAtLeast(std::size_t MinimumSize);
// A request was refused since the last FailNextAllocationOfAtLeast that armed a failure.
bool AllocationWasRefused();

} // namespace TestSupport
