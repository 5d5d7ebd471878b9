#pragma once

#include "SysUtils.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

// The Windows BMP layout, field names as the format defines them. These are logical records:
// the reader and writer move each field explicitly in little-endian order, so the in-memory
// layout never has to match the file.

struct BITMAPFILEHEADER
{
    WORD bfType = 0;
    DWORD bfSize = 0;
    WORD bfReserved1 = 0;
    WORD bfReserved2 = 0;
    DWORD bfOffBits = 0;
};

struct BITMAPINFOHEADER
{
    DWORD biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

struct RGBQUAD
{
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;

    friend bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
};

inline constexpr WORD BitmapSignature = 0x4D42; // "BM" read as a little-endian word
inline constexpr DWORD BI_RGB = 0;
inline constexpr std::size_t FileHeaderSize = 14;
inline constexpr std::size_t InfoHeaderSize = 40;
inline constexpr std::size_t ColorTableEntrySize = 4;

// The largest image the layer will describe: generous for a desktop picture, small enough that
// no header can make it allocate absurd amounts of memory.
inline constexpr std::int32_t MaxBitmapSide = 32768;
inline constexpr std::size_t MaxPixelArrayBytes = std::size_t{1} << 28;

// Stored rows are padded to whole 32-bit words.
constexpr std::size_t RowStride(std::int32_t width, WORD bitCount)
{
    return (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
}

// A device-independent image as the files carry it: the info header, the colour table and the
// pixel rows, bottom row first.
struct TDeviceIndependentImage
{
    BITMAPINFOHEADER Header;
    std::vector<RGBQUAD> ColorTable;
    std::vector<BYTE> Bits;
};
