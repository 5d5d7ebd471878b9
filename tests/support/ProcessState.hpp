#pragma once

#include "AllocMemWithFailures.hpp"
#include "Resources.hpp"
#include "TypInfo.hpp"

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

// The class registry the form reader consults. The table must outlive the guard.
class ScopedClassRegistry
{
public:
    explicit ScopedClassRegistry(std::span<const TClassInfo* const> Classes);
    ScopedClassRegistry(const ScopedClassRegistry&) = delete;
    ScopedClassRegistry& operator=(const ScopedClassRegistry&) = delete;
    ~ScopedClassRegistry();

private:
    std::span<const TClassInfo* const> FPrevious;
};

// FailAllocations for the guard's lifetime; afterwards no allocation fails.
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
