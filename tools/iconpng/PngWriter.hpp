#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace IconPng {

// A PNG of 8-bit RGBA pixels, rows top first, four bytes a pixel in the order red, green, blue,
// alpha. The image data goes into stored (uncompressed) deflate blocks: an icon of a few
// kilobytes gains nothing from compression worth a deflate encoder of our own.
// Throws Formc::FormcError when width or height is 0 or above the format's 2^31 - 1, or when rgba
// does not hold exactly width * height pixels.
std::vector<std::uint8_t> EncodeRgbaPng(std::uint32_t Width, std::uint32_t Height,
                                        std::span<const std::uint8_t> Rgba);

} // namespace IconPng
