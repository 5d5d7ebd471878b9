#pragma once

#include "FileRecord.hpp"

#include <cstddef>
#include <cstdint>

// The Windows BMP layout, field names as the format defines them. These are logical records:
// each lists its fields once, in file order, and FileRecord.hpp moves them in little-endian order,
// so the in-memory layout never has to match the file. The build-time form compiler writes its
// icon images from the same definitions; the fixed-width types are the format's WORD (16 bits)
// and DWORD (32 bits).

struct BITMAPFILEHEADER
{
    std::uint16_t bfType = 0;
    std::uint32_t bfSize = 0;
    std::uint16_t bfReserved1 = 0;
    std::uint16_t bfReserved2 = 0;
    std::uint32_t bfOffBits = 0;

    static constexpr std::size_t Size = 14;
    template <class Self, class Visit> static constexpr void Fields(Self& Record, Visit&& Field)
    {
        Field(Record.bfType);
        Field(Record.bfSize);
        Field(Record.bfReserved1);
        Field(Record.bfReserved2);
        Field(Record.bfOffBits);
    }
};

struct BITMAPINFOHEADER
{
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    // Positive: the rows are stored bottom row first.
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;

    static constexpr std::size_t Size = 40;
    template <class Self, class Visit> static constexpr void Fields(Self& Record, Visit&& Field)
    {
        Field(Record.biSize);
        Field(Record.biWidth);
        Field(Record.biHeight);
        Field(Record.biPlanes);
        Field(Record.biBitCount);
        Field(Record.biCompression);
        Field(Record.biSizeImage);
        Field(Record.biXPelsPerMeter);
        Field(Record.biYPelsPerMeter);
        Field(Record.biClrUsed);
        Field(Record.biClrImportant);
    }
};

struct RGBQUAD
{
    std::uint8_t rgbBlue = 0;
    std::uint8_t rgbGreen = 0;
    std::uint8_t rgbRed = 0;
    std::uint8_t rgbReserved = 0;

    friend bool operator==(const RGBQUAD&, const RGBQUAD&) = default;

    static constexpr std::size_t Size = 4;
    template <class Self, class Visit> static constexpr void Fields(Self& Record, Visit&& Field)
    {
        Field(Record.rgbBlue);
        Field(Record.rgbGreen);
        Field(Record.rgbRed);
        Field(Record.rgbReserved);
    }
};

static_assert(RecordFieldBytes<BITMAPFILEHEADER>() == BITMAPFILEHEADER::Size);
static_assert(RecordFieldBytes<BITMAPINFOHEADER>() == BITMAPINFOHEADER::Size);
static_assert(RecordFieldBytes<RGBQUAD>() == RGBQUAD::Size);

inline constexpr std::uint16_t BitmapSignature = 0x4D42; // "BM" read as a little-endian word
inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::size_t FileHeaderSize = BITMAPFILEHEADER::Size;
inline constexpr std::size_t InfoHeaderSize = BITMAPINFOHEADER::Size;
inline constexpr std::size_t ColorTableEntrySize = RGBQUAD::Size;

// Stored rows are padded to whole 32-bit words. Computed in 64 bits, so that no width a header
// can hold wraps, whatever the width of std::size_t.
constexpr std::uint64_t RowStride(std::int32_t Width, std::uint16_t BitCount)
{
    return (std::uint64_t{static_cast<std::uint32_t>(Width)} * BitCount + 31) / 32 * 4;
}

// The most colour-table entries an image of BitCount bits per pixel can index; a deeper image
// carries no table at all.
constexpr std::size_t ColorTableCapacity(std::uint16_t BitCount)
{
    return BitCount <= 8 ? std::size_t{1} << BitCount : 0;
}
