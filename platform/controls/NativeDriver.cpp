#include "NativeDriver.hpp"

#include <algorithm>

namespace {
TNativeDriver* installedDriver = nullptr;
} // namespace

TNativeRect IntersectRect(const TNativeRect& A, const TNativeRect& B) noexcept
{
    const int left = std::max(A.Left, B.Left);
    const int top = std::max(A.Top, B.Top);
    const int right = std::min(A.Right(), B.Right());
    const int bottom = std::min(A.Bottom(), B.Bottom());
    if (right <= left || bottom <= top)
        return {};
    return {left, top, right - left, bottom - top};
}

void InstallNativeDriver(TNativeDriver* Driver) noexcept
{
    installedDriver = Driver;
}

TNativeDriver* NativeDriver() noexcept
{
    return installedDriver;
}
