#pragma once

#include "BitmapFileLayout.hpp"
#include "SysUtils.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

// The image in memory between a BMP file and the layer's bitmaps, and the limits of what the layer
// describes. Its storage is the layer's memory, so a refused request is EOutOfMemory.

// The largest image the layer will describe: generous for a desktop picture, small enough that
// no header can make it allocate absurd amounts of memory.
inline constexpr std::int32_t MaxBitmapSide = 32768;
inline constexpr std::uint64_t MaxPixelArrayBytes = std::uint64_t{1} << 28;

// "Bitmap image is not valid" (EInvalidGraphic): the one refusal of an image the layer cannot
// describe, whoever finds the fault.
[[noreturn]] void InvalidBitmap();

// The bytes of Height rows of Width pixels at BitCount bits per pixel, or "Bitmap image is not
// valid" (EInvalidGraphic) when a side is negative or above MaxBitmapSide, the depth is not one
// the layer describes, or the rows would take more than MaxPixelArrayBytes. The product is taken
// in 64 bits, so a 32-bit program refuses exactly what a 64-bit one refuses.
std::size_t PixelArraySize(std::int32_t Width, std::int32_t Height, std::uint16_t BitCount);

// A device-independent image as the files carry it: its size and depth, the colour table and the
// pixel rows, bottom row first. Create is the only way one comes to be, so whoever holds an image
// may rely on its rows: Height rows of Stride() bytes each, all inside the pixel array.
class TDeviceIndependentImage
{
public:
    // Takes Bits over as the pixel rows; they may run on past the last row. "Bitmap image is not
    // valid" for a shape PixelArraySize refuses, for fewer bytes than the rows need, or for a
    // colour table longer than the depth can index.
    static TDeviceIndependentImage Create(std::int32_t Width, std::int32_t Height,
                                          std::uint16_t BitCount, TLayerVector<std::uint8_t> Bits,
                                          TLayerVector<RGBQUAD> ColorTable = {});
    // The same shape, zero-filled and without a colour table.
    static TDeviceIndependentImage Blank(std::int32_t Width, std::int32_t Height,
                                         std::uint16_t BitCount);

    std::int32_t Width() const noexcept { return FWidth; }
    std::int32_t Height() const noexcept { return FHeight; }
    std::uint16_t BitCount() const noexcept { return FBitCount; }
    std::size_t Stride() const noexcept { return FStride; }

    // Exactly the rows, bottom row first, without any bytes that follow them.
    std::span<const std::uint8_t> Rows() const noexcept
    {
        return {FBits.data(), FStride * static_cast<std::size_t>(FHeight)};
    }
    // Row Index counted from the bottom; Index must be below Height().
    std::uint8_t* StoredRow(std::size_t Index) noexcept { return FBits.data() + Index * FStride; }

    const TLayerVector<RGBQUAD>& ColorTable() const noexcept { return FColorTable; }
    // "Bitmap image is not valid" for more entries than the depth can index.
    void SetColorTable(TLayerVector<RGBQUAD> Table);

private:
    TDeviceIndependentImage() = default;

    std::int32_t FWidth = 0;
    std::int32_t FHeight = 0;
    std::uint16_t FBitCount = 0;
    std::size_t FStride = 0;
    TLayerVector<RGBQUAD> FColorTable;
    TLayerVector<std::uint8_t> FBits;
};
