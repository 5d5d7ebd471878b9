#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace IconPng {

// A square RGBA icon of Side pixels drawn at NewSide pixels, each new pixel a copy of the one it
// covers: no pixel is blended with its neighbours, so the larger icon is the same picture. Where
// NewSide is a whole multiple of Side every pixel becomes an equal block; elsewhere (32 to 48)
// neighbouring blocks differ by one pixel.
// Throws Formc::FormcError when Rgba does not hold Side x Side pixels, or NewSide is below Side
// or above 1024.
std::vector<std::uint8_t> EnlargeSquareRgba(std::uint32_t Side, std::span<const std::uint8_t> Rgba,
                                            std::uint32_t NewSide);

} // namespace IconPng
