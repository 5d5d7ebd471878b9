#pragma once

#include "Resources.hpp"

#include <cstddef>
#include <functional>
#include <span>

namespace TestSupport {

// Each guard changes one piece of process-wide state for its lifetime and puts it back however
// the test ends, so that a failed assertion cannot leave the next test a changed process.

// The resource table lookups consult. The table must outlive the guard.
class ScopedResources
{
public:
    explicit ScopedResources(std::span<const TResourceEntry> Table);
    ScopedResources(const ScopedResources&) = delete;
    ScopedResources& operator=(const ScopedResources&) = delete;
    ~ScopedResources();

private:
    std::span<const TResourceEntry> FPrevious;
};

// The next Count allocations of the layer after Skip successful ones fail; afterwards none does.
class ScopedAllocationFailures
{
public:
    ScopedAllocationFailures(std::size_t Skip, std::size_t Count);
    ScopedAllocationFailures(const ScopedAllocationFailures&) = delete;
    ScopedAllocationFailures& operator=(const ScopedAllocationFailures&) = delete;
    ~ScopedAllocationFailures();
};

// What runs after the main form's first paint; afterwards nothing does.
class ScopedFirstPaintHook
{
public:
    explicit ScopedFirstPaintHook(std::function<void()> Hook);
    ScopedFirstPaintHook(const ScopedFirstPaintHook&) = delete;
    ScopedFirstPaintHook& operator=(const ScopedFirstPaintHook&) = delete;
    ~ScopedFirstPaintHook();
};

} // namespace TestSupport
