/*
 * Scoped guards that change process-wide state on construction and undo it on destruction. The two
 * table guards put back what they replaced, so nested ones unwind correctly in reverse order.
 */
#include "ProcessState.hpp"

#include "Forms.hpp"
#include "SysUtils.hpp"

#include <utility>

namespace TestSupport {

ScopedResources::ScopedResources(std::span<const TResourceEntry> Table)
    : FPrevious(InstallResources(Table))
{
}

ScopedResources::~ScopedResources()
{
    InstallResources(FPrevious);
}

ScopedClassRegistry::ScopedClassRegistry(std::span<const TClassInfo* const> Classes)
    : FPrevious(InstallClassRegistry(Classes))
{
}

ScopedClassRegistry::~ScopedClassRegistry()
{
    InstallClassRegistry(FPrevious);
}

ScopedAllocationFailures::ScopedAllocationFailures(std::size_t Skip, std::size_t Count)
{
    FailAllocations(Skip, Count);
}

ScopedAllocationFailures::~ScopedAllocationFailures()
{
    // Clears the setting instead of restoring an earlier one, so an inner guard also ends an outer
    // guard's failures.
    FailAllocations(0, 0);
}

ScopedFirstPaintHook::ScopedFirstPaintHook(std::function<void()> Hook)
{
    Diagnostics::SetFirstPaintHook(std::move(Hook));
}

ScopedFirstPaintHook::~ScopedFirstPaintHook()
{
    // An empty function removes the hook, including one set before this guard.
    Diagnostics::SetFirstPaintHook({});
}

} // namespace TestSupport
