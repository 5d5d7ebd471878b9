/*
 * Checks IconPng::EnlargeSquareRgba from both sides: results compared pixel by pixel with a source
 * computed in the test, and refusals compared by their full message. The expected source pixel
 * comes from integer division, so the test fixes the rounding as well as the picture.
 */
#include "FormcError.hpp"
#include "IconEnlargement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A square whose every pixel differs from every other in each channel's pattern, alpha included.
Bytes Distinct(std::uint32_t Side)
{
    Bytes rgba(std::size_t{Side} * Side * 4);
    // The sum is cut to a byte: the first pixel is 1, 14, 27, 40 and the second 53, 66, 79, 93,
    // the i / 7 term breaking the even steps.
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>(i * 13 + i / 7 + 1);
    return rgba;
}

// Copies the four channels out, so that a failed comparison prints both pixels. X and Y must lie
// inside the square.
Bytes PixelAt(const Bytes& Rgba, std::uint32_t Side, std::uint32_t X, std::uint32_t Y)
{
    const auto at = Rgba.begin() + (std::size_t{Y} * Side + X) * 4;
    return {at, at + 4};
}

// Each new pixel is a copy of the source pixel it covers, and every source pixel covers a block
// whose sides are the same for a whole multiple and at most one pixel apart otherwise.
TEST(IconEnlargement, EveryPixelIsACopyOfTheOneItCoversInBlocksOfNearlyEqualSides)
{
    constexpr std::uint32_t side = 32;
    const Bytes icon = Distinct(side);
    for (const std::uint32_t newSide : {32u, 48u, 64u, 128u, 256u, 1024u}) {
        SCOPED_TRACE(newSide);
        const Bytes enlarged = IconPng::EnlargeSquareRgba(side, icon, newSide);
        ASSERT_EQ(enlarged.size(), std::size_t{newSide} * newSide * 4);
        std::vector<std::uint32_t> columnsPerSource(side);
        for (std::uint32_t y = 0; y < newSide; ++y)
            for (std::uint32_t x = 0; x < newSide; ++x) {
                // Multiplying before dividing keeps the fraction: from 32 to 48, x = 0 to 5 gives
                // 0, 0, 1, 2, 2, 3. Dividing first would give 0 for every x.
                const std::uint32_t sourceX = x * side / newSide;
                const std::uint32_t sourceY = y * side / newSide;
                ASSERT_EQ(PixelAt(enlarged, newSide, x, y), PixelAt(icon, side, sourceX, sourceY))
                    << "at (" << x << ", " << y << ")";
                // Counted in the top row alone, so that a column adds one and not newSide.
                columnsPerSource[sourceX] += y == 0 ? 1 : 0;
            }
        const auto [fewest, most] =
            std::minmax_element(columnsPerSource.begin(), columnsPerSource.end());
        // At 48 the source columns are one or two wide, a difference of 1 with the narrowest 48 /
        // 32 = 1; at 64 all are two wide.
        EXPECT_LE(*most - *fewest, newSide % side == 0 ? 0u : 1u);
        EXPECT_EQ(*fewest, newSide / side);
    }
}

TEST(IconEnlargement, RefusesPixelsOfAnotherSizeAndSizesOutsideItsRange)
{
    struct Case
    {
        std::uint32_t Side;
        std::size_t Bytes;
        std::uint32_t NewSide;
        std::string Message;
    };
    // The rows sit next to the limits: one byte under 4096, and 1025 just over 1024. Side 0 is
    // refused although its 0 bytes do agree with 0 x 0.
    const Case cases[] = {
        {32, 32 * 32 * 4 - 1, 64, "icon: expected 32 x 32 RGBA pixels, got 4095 bytes"},
        {0, 0, 64, "icon: expected 0 x 0 RGBA pixels, got 0 bytes"},
        {32, 32 * 32 * 4, 16, "icon: expected a size from 32 to 1024 pixels, got 16"},
        {32, 32 * 32 * 4, 1025, "icon: expected a size from 32 to 1024 pixels, got 1025"},
    };
    for (const Case& c : cases) {
        const Bytes rgba(c.Bytes);
        try {
            IconPng::EnlargeSquareRgba(c.Side, rgba, c.NewSide);
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const Formc::FormcError& error) {
            EXPECT_EQ(error.what(), c.Message);
        }
    }
}

} // namespace
