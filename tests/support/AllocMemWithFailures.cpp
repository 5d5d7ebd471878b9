#include "AllocMemWithFailures.hpp"

#include "SysUtils.hpp"

#include <new>

// The test binaries' AllocMem. Linked as an object file, it is found before the layer's library
// is searched, so the plain AllocMem of AllocMem.cpp is never pulled in beside it.

namespace {
std::size_t allocationsBeforeFailure = 0;
std::size_t allocationsToFail = 0;
} // namespace

TZeroedBytes AllocMem(std::size_t Size)
{
    if (allocationsToFail != 0) {
        if (allocationsBeforeFailure == 0) {
            --allocationsToFail;
            throw std::bad_alloc();
        }
        --allocationsBeforeFailure;
    }
    return TZeroedBytes(new BYTE[Size]());
}

void TestSupport::FailAllocations(std::size_t Skip, std::size_t Count)
{
    allocationsBeforeFailure = Skip;
    allocationsToFail = Count;
}
