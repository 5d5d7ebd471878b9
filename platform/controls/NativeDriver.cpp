/*
 * Computes window rectangles and holds the one driver pointer that the rest of the layer asks for.
 * NativeFitFrame settles an outer size, and NativePlaceGrownFrame takes such a size and moves the
 * frame back towards the work area. Sums and differences are formed in 64 bits and narrowed to int
 * only at the end.
 */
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
    // Far edges are exclusive, so rectangles that merely touch do not overlap: Left 0, Width 10
    // against Left 10 gives right 10 and left 10.
    if (right <= left || bottom <= top)
        return {};
    const auto fit = [](std::int64_t Extent) {
        return static_cast<int>(std::min<std::int64_t>(Extent, INT32_MAX));
    };
    return {left, top, fit(right - left), fit(bottom - top)};
}

TNativeSize NativeFitFrame(const TNativeFormFit& Fit, TNativeSize FrameExtra,
                           TNativeSize Limit) noexcept
{
    // The stored size stands wherever the controls fit in it, and is never shrunk; growth stops
    // at the work area (a limit of 0 is none known), where the rest of the form is cut off.
    const auto fit = [](int Stored, int Client, int Extra, int Largest) {
        const std::int64_t needed = std::int64_t{Client} + Extra;
        if (needed <= Stored)
            return Stored;
        const std::int64_t grown = Largest > 0 ? std::min<std::int64_t>(needed, Largest) : needed;
        // Stored is the lower bound because the limit may be smaller: stored 500, needed 600,
        // limit 400 gives 400, raised back to 500.
        return static_cast<int>(std::clamp<std::int64_t>(grown, Stored, INT32_MAX));
    };
    return {fit(Fit.Frame.Width, Fit.ClientAtLeast.Width, FrameExtra.Width, Limit.Width),
            fit(Fit.Frame.Height, Fit.ClientAtLeast.Height, FrameExtra.Height, Limit.Height)};
}

TNativeRect NativePlaceGrownFrame(const TNativeRect& Frame, TNativeSize Size,
                                  const TNativeRect& WorkArea) noexcept
{
    if (Size.Width == Frame.Width && Size.Height == Frame.Height)
        return Frame;
    const auto place = [&](int Stored, int Extent, bool Grew, int WorkStart, std::int64_t WorkEnd) {
        std::int64_t start = Stored;
        if (Grew && !WorkArea.IsEmpty()) {
            // The far edge is handled first so that the near edge wins. In a work area from 0 to
            // 1200, a frame at 900 grown to 400 moves to 800; one grown to 1500 goes to -300, then
            // to 0.
            start = std::min<std::int64_t>(start, WorkEnd - Extent);
            start = std::max<std::int64_t>(start, WorkStart);
        }
        return static_cast<int>(start);
    };
    return {
        place(Frame.Left, Size.Width, Size.Width != Frame.Width, WorkArea.Left, WorkArea.Right()),
        place(Frame.Top, Size.Height, Size.Height != Frame.Height, WorkArea.Top, WorkArea.Bottom()),
        Size.Width, Size.Height};
}

void InstallNativeDriver(TNativeDriver* Driver) noexcept
{
    installedDriver = Driver;
}

TNativeDriver* NativeDriver() noexcept
{
    return installedDriver;
}
