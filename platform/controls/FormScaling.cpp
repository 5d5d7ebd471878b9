/*
 * Computes a form's layout for one screen density from its stored design, without touching the
 * controls themselves. FormLayoutAt settles the font height first, because the height of "0"
 * measured in that font sets the ratio for every rectangle. The scaled rectangles then give the
 * client area needed to hold them.
 */
#include "FormScaling.hpp"

#include "Graphics.hpp"
#include "Windows.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>

int ScaleFontHeight(int StoredHeight, int ScreenPixelsPerInch, int StoredPixelsPerInch)
{
    // Rounds to the nearest pixel and keeps the sign: -11 stored at 96 becomes -14 at 120.
    return MulDiv(StoredHeight, ScreenPixelsPerInch, StoredPixelsPerInch);
}

namespace {

// Stored bounds are any 32-bit values, so a far edge, or a size between scaled edges, may not fit
// in an int. Such a form is nonsense either way; the edge arithmetic wraps around in 32 bits
// instead of overflowing, which leaves every result that fits exactly as it was.
int WrappingAdd(int A, int B)
{
    return static_cast<int>(static_cast<std::uint32_t>(A) + static_cast<std::uint32_t>(B));
}

int WrappingSubtract(int A, int B)
{
    return static_cast<int>(static_cast<std::uint32_t>(A) - static_cast<std::uint32_t>(B));
}

} // namespace

TControlBounds ScaleControlBounds(const TControlBounds& Bounds, int TextHeight,
                                  int StoredTextHeight)
{
    TControlBounds scaled;
    scaled.Left = MulDiv(Bounds.Left, TextHeight, StoredTextHeight);
    scaled.Top = MulDiv(Bounds.Top, TextHeight, StoredTextHeight);
    // The size is the distance between scaled edges. Going from 13 to 16, Left 6 and Width 6 give
    // edges 7 and 15, so Width 8; scaling the width alone gives 7 and opens a gap before a
    // neighbour at 12.
    scaled.Width = WrappingSubtract(
        MulDiv(WrappingAdd(Bounds.Left, Bounds.Width), TextHeight, StoredTextHeight), scaled.Left);
    scaled.Height = WrappingSubtract(
        MulDiv(WrappingAdd(Bounds.Top, Bounds.Height), TextHeight, StoredTextHeight), scaled.Top);
    return scaled;
}

namespace {

int ClampToInt(std::int64_t Value)
{
    return static_cast<int>(std::clamp<std::int64_t>(Value, 0, INT_MAX));
}

TNativeSize ClientAtLeastFor(const std::vector<TControlBounds>& Bounds)
{
    if (Bounds.empty())
        return {};
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    std::int64_t left = INT_MAX;
    std::int64_t top = INT_MAX;
    for (const TControlBounds& bounds : Bounds) {
        right = std::max(right, bounds.Right());
        bottom = std::max(bottom, bounds.Bottom());
        left = std::min<std::int64_t>(left, bounds.Left);
        top = std::min<std::int64_t>(top, bounds.Top);
    }
    // The nearest control's margin is repeated on the far side: controls spanning 8 to 200 need
    // 208. A negative near edge adds no margin.
    return {ClampToInt(right + std::max<std::int64_t>(left, 0)),
            ClampToInt(bottom + std::max<std::int64_t>(top, 0))};
}

} // namespace

TFormLayout FormLayoutAt(const TFormDesign& Design, int ScreenPixelsPerInch,
                         const TMeasureZeroHeight& MeasureZeroHeight)
{
    TFormLayout layout;
    layout.FontHeight = Design.FontHeight;
    // A font that was not stored keeps its height at every density.
    if (Design.FontStored && ScreenPixelsPerInch != Design.PixelsPerInch)
        layout.FontHeight =
            ScaleFontHeight(Design.FontHeight, ScreenPixelsPerInch, Design.PixelsPerInch);

    TFont font;
    font.Name = Design.FontName;
    font.Style = Design.FontStyle;
    font.Charset = Design.FontCharset;
    font.Height = layout.FontHeight;
    // A result of zero or less counts as no measurement: the rectangles and text height then stay
    // as designed.
    const int measured = MeasureZeroHeight(font);
    const bool scaled = measured > 0 && measured != Design.TextHeight;
    layout.TextHeight = measured > 0 ? measured : Design.TextHeight;
    for (const auto& [control, bounds] : Design.Controls)
        layout.Bounds.push_back(scaled ? ScaleControlBounds(bounds, measured, Design.TextHeight)
                                       : bounds);
    layout.ClientAtLeast = ClientAtLeastFor(layout.Bounds);
    return layout;
}
