#pragma once

#include <cstddef>

namespace TestSupport {

// The next Count AllocMem calls after Skip successful ones throw std::bad_alloc, until it is called
// again with Count 0. Only test binaries have this switch: they link AllocMemWithFailures.cpp,
// whose AllocMem takes the place of the layer's.
void FailAllocations(std::size_t Skip, std::size_t Count);

} // namespace TestSupport
