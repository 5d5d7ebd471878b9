#include "NativeDriver.hpp"

#include <algorithm>

namespace {
TNativeDriver* installedDriver = nullptr;
} // namespace

TNativeRect IntersectRect(const TNativeRect& A, const TNativeRect& B) noexcept
{
    const int left = std::max(A.Left, B.Left);
    const int top = std::max(A.Top, B.Top);
    const std::int64_t right = std::min(A.Right(), B.Right());
    const std::int64_t bottom = std::min(A.Bottom(), B.Bottom());
    if (right <= left || bottom <= top)
        return {};
    const auto fit = [](std::int64_t Extent) {
        return static_cast<int>(std::min<std::int64_t>(Extent, INT32_MAX));
    };
    return {left, top, fit(right - left), fit(bottom - top)};
}

void InstallNativeDriver(TNativeDriver* Driver) noexcept
{
    installedDriver = Driver;
}

TNativeDriver* NativeDriver() noexcept
{
    return installedDriver;
}
