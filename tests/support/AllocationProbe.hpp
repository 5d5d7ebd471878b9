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

} // namespace TestSupport
