#pragma once

#include "Bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// BMP files built byte by byte on the test side, independent of the production writer, so a
// fault in the writer cannot hide behind the same fault in the fixture.
namespace TestSupport {

// Offsets of the header fields the tests read or damage.
namespace BmpOffset {
inline constexpr std::size_t bfType = 0;
inline constexpr std::size_t bfSize = 2;
inline constexpr std::size_t bfOffBits = 10;
inline constexpr std::size_t biSize = 14;
inline constexpr std::size_t biWidth = 18;
inline constexpr std::size_t biHeight = 22;
inline constexpr std::size_t biPlanes = 26;
inline constexpr std::size_t biBitCount = 28;
inline constexpr std::size_t biCompression = 30;
inline constexpr std::size_t biSizeImage = 34;
inline constexpr std::size_t biClrUsed = 46;
inline constexpr std::size_t ColorTable = 54;
} // namespace BmpOffset

std::uint16_t U16At(const Bytes& Data, std::size_t Offset);
std::uint32_t U32At(const Bytes& Data, std::size_t Offset);
std::int32_t I32At(const Bytes& Data, std::size_t Offset);
void PutU16(Bytes& Data, std::size_t Offset, std::uint16_t Value);
void PutU32(Bytes& Data, std::size_t Offset, std::uint32_t Value);

std::size_t Stride(int Width, int BitCount);

struct BmpShape
{
    int Width = 0;
    int Height = 0;
    int BitCount = 24;
    // Gray ramp entries (i, i, i, 0) for an 8-bit image; ignored above 8 bits.
    int ColorCount = 0;
    // Byte `Column` of the unpadded stored row `StoredRow` (row 0 is the bottom of the image).
    std::function<std::uint8_t(int StoredRow, int Column)> RowByte;
};

// A bottom-up, uncompressed file with a 40-byte info header, zero padding, and every header
// value derived from the shape: the layout the program itself writes.
Bytes MakeBmp(const BmpShape& Shape);

struct Bgr
{
    std::uint8_t Blue;
    std::uint8_t Green;
    std::uint8_t Red;
};

// A source with no symmetry: flipping rows or columns, or swapping any two channels, changes
// every pixel. The bottom row starts with pure blue, pure red, pure green and (128, 7, 200).
Bgr AsymmetricPixel(int X, int StoredRow);
Bytes AsymmetricSource(int Width = 100, int Height = 100);

// The stored picture payload: the class name as a short string, a 32-bit size, the file.
Bytes PicturePayload(const Bytes& File, std::string_view ClassName = "TBitmap");

// The photograph the program ships with, from the source tree, or from the file the environment
// variable below names: a test run again as another user gets a copy it can read, wherever the
// checkout lies.
inline constexpr const char* SourcePictureVariable = "GRAYLEVEL_TEST_SOURCE_PICTURE";
std::filesystem::path SourcePicturePath();
Bytes SourcePictureBytes();

// The file a click writes for Source, a 24-bit file at least 100 x 100: the header that
// tests/support/result_file_header.txt lists, the 256 grays, then the first 100 blue bytes of
// each of the source's first 100 stored rows. The one test-side coding of the result's layout.
Bytes ExpectedResultFile(const Bytes& Source);

// "" when Actual is Expected, else where they first differ, named as the result's layout names
// it: a header field, a colour table entry, or a stored row and column.
std::string ResultFileDifference(const Bytes& Actual, const Bytes& Expected);

} // namespace TestSupport
