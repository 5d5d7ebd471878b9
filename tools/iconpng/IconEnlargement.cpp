/*
 * Scales a square RGBA icon up by nearest-neighbour copying: both sizes are checked first, then
 * each new pixel takes the four bytes of the source pixel that its scaled-down coordinates land
 * on.
 */
#include "IconEnlargement.hpp"

#include "FormcError.hpp"

#include <algorithm>
#include <string>

namespace IconPng {

namespace {

// Icon themes go up to 512 pixels; twice that leaves room and keeps every size in 32 bits.
constexpr std::uint32_t LargestSide = 1024;

} // namespace

std::vector<std::uint8_t> EnlargeSquareRgba(std::uint32_t Side, std::span<const std::uint8_t> Rgba,
                                            std::uint32_t NewSide)
{
    // A Side of 0 needs its own test, since an empty buffer would pass the size comparison.
    if (Side == 0 || Side > LargestSide || Rgba.size() != std::size_t{Side} * Side * 4)
        throw Formc::FormcError("icon: expected " + std::to_string(Side) + " x " +
                                std::to_string(Side) + " RGBA pixels, got " +
                                std::to_string(Rgba.size()) + " bytes");
    if (NewSide < Side || NewSide > LargestSide)
        throw Formc::FormcError("icon: expected a size from " + std::to_string(Side) + " to " +
                                std::to_string(LargestSide) + " pixels, got " +
                                std::to_string(NewSide));
    std::vector<std::uint8_t> enlarged(std::size_t{NewSide} * NewSide * 4);
    for (std::uint32_t y = 0; y < NewSide; ++y) {
        // Integer division rounds down, so the index stays below Side; from 32 to 48, rows 0 to 5
        // take source rows 0, 0, 1, 2, 2, 3.
        const std::uint32_t sourceY = y * Side / NewSide;
        for (std::uint32_t x = 0; x < NewSide; ++x) {
            const std::uint32_t sourceX = x * Side / NewSide;
            const auto from = Rgba.begin() + (std::size_t{sourceY} * Side + sourceX) * 4;
            std::copy(from, from + 4, enlarged.begin() + (std::size_t{y} * NewSide + x) * 4);
        }
    }
    return enlarged;
}

} // namespace IconPng
