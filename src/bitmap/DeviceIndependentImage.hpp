#pragma once

#include "BitmapFileLayout.hpp"
#include "SysUtils.hpp"

#include <cstddef>
#include <cstdint>

// The image in memory between a BMP file and the layer's bitmaps, and the limits of what the layer
// describes. Kept out of BitmapFileLayout.hpp, which the build-time form compiler shares and which
// therefore needs nothing but the standard library: the image's storage is the layer's memory,
// so a refused request is EOutOfMemory.

// The largest image the layer will describe: generous for a desktop picture, small enough that
// no header can make it allocate absurd amounts of memory.
inline constexpr std::int32_t MaxBitmapSide = 32768;
inline constexpr std::size_t MaxPixelArrayBytes = std::size_t{1} << 28;

// A device-independent image as the files carry it: the info header, the colour table and the
// pixel rows, bottom row first.
struct TDeviceIndependentImage
{
    BITMAPINFOHEADER Header;
    TLayerVector<RGBQUAD> ColorTable;
    TLayerVector<std::uint8_t> Bits;
};
