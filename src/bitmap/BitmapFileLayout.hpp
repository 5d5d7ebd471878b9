#pragma once

#include <cstddef>
#include <cstdint>

// The Windows BMP layout, field names as the format defines them. These are logical records:
// the reader and writer move each field explicitly in little-endian order, so the in-memory
// layout never has to match the file. The header needs nothing but the standard library, so the
// build-time form compiler writes its icon images from the same definitions; the fixed-width
// types are the format's WORD (16 bits) and DWORD (32 bits).

struct BITMAPFILEHEADER
{
    std::uint16_t bfType = 0;
    std::uint32_t bfSize = 0;
    std::uint16_t bfReserved1 = 0;
    std::uint16_t bfReserved2 = 0;
    std::uint32_t bfOffBits = 0;
};

struct BITMAPINFOHEADER
{
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

struct RGBQUAD
{
    std::uint8_t rgbBlue = 0;
    std::uint8_t rgbGreen = 0;
    std::uint8_t rgbRed = 0;
    std::uint8_t rgbReserved = 0;

    friend bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
};

inline constexpr std::uint16_t BitmapSignature = 0x4D42; // "BM" read as a little-endian word
inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::size_t FileHeaderSize = 14;
inline constexpr std::size_t InfoHeaderSize = 40;
inline constexpr std::size_t ColorTableEntrySize = 4;

// Stored rows are padded to whole 32-bit words.
constexpr std::size_t RowStride(std::int32_t Width, std::uint16_t BitCount)
{
    return (static_cast<std::size_t>(Width) * BitCount + 31) / 32 * 4;
}
