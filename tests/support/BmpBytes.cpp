/*
 * Builds bitmap files byte by byte for the tests and works out, independently of the program,
 * which result file a given source must produce. The little-endian readers and writers at the top
 * carry the rest: MakeBmp lays out a file from a shape, AsymmetricSource fills one with pixels
 * that reveal mirroring, and PicturePayload wraps a file as a stored picture. ExpectedResultFile
 * takes its header from the field list built in by CMake, and ResultFileDifference uses the same
 * list to name the place where two files part.
 */
#include "BmpBytes.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace TestSupport {

std::uint16_t U16At(const Bytes& Data, std::size_t Offset)
{
    // The low byte comes first: 0x36 followed by 0x04 reads as 0x0436, or 1078. Reading with at()
    // makes an offset past the end throw std::out_of_range.
    return static_cast<std::uint16_t>(Data.at(Offset) | Data.at(Offset + 1) << 8);
}

std::uint32_t U32At(const Bytes& Data, std::size_t Offset)
{
    // The upper half is widened to unsigned before the shift; as a promoted int, a value of 0x8000
    // or more would be shifted into the sign bit.
    return std::uint32_t{U16At(Data, Offset)} | std::uint32_t{U16At(Data, Offset + 2)} << 16;
}

std::int32_t I32At(const Bytes& Data, std::size_t Offset)
{
    return static_cast<std::int32_t>(U32At(Data, Offset));
}

void PutU16(Bytes& Data, std::size_t Offset, std::uint16_t Value)
{
    // Also goes through at(), so a write past the end throws and the buffer never grows; callers
    // size it first.
    Data.at(Offset) = static_cast<std::uint8_t>(Value & 0xFF);
    Data.at(Offset + 1) = static_cast<std::uint8_t>(Value >> 8);
}

void PutU32(Bytes& Data, std::size_t Offset, std::uint32_t Value)
{
    PutU16(Data, Offset, static_cast<std::uint16_t>(Value & 0xFFFF));
    PutU16(Data, Offset + 2, static_cast<std::uint16_t>(Value >> 16));
}

std::size_t Stride(int Width, int BitCount)
{
    // Rounds a row up to whole 32-bit units. Three pixels of 24 bits are 72 bits: (72 + 31) / 32
    // gives 3 units, so 12 bytes for 9 bytes of pixels.
    return (static_cast<std::size_t>(Width) * static_cast<std::size_t>(BitCount) + 31) / 32 * 4;
}

Bytes MakeBmp(const BmpShape& Shape)
{
    const std::size_t colors = Shape.BitCount <= 8 ? static_cast<std::size_t>(Shape.ColorCount) : 0;
    const std::size_t stride = Stride(Shape.Width, Shape.BitCount);
    const std::size_t pixelBytes = stride * static_cast<std::size_t>(Shape.Height);
    // The file header of 14 bytes and the info header of 40 come before the colour table, whose
    // entries take 4 bytes: 256 colours put the pixels at 1078.
    const std::size_t offBits = 54 + 4 * colors;

    // Everything starts at zero, so the header fields not set below, the fourth byte of each
    // colour and the padding at the end of the rows are already right.
    Bytes file(offBits + pixelBytes, 0);
    file[0] = 'B';
    file[1] = 'M';
    PutU32(file, BmpOffset::bfSize, static_cast<std::uint32_t>(file.size()));
    PutU32(file, BmpOffset::bfOffBits, static_cast<std::uint32_t>(offBits));
    PutU32(file, BmpOffset::biSize, 40);
    PutU32(file, BmpOffset::biWidth, static_cast<std::uint32_t>(Shape.Width));
    PutU32(file, BmpOffset::biHeight, static_cast<std::uint32_t>(Shape.Height));
    PutU16(file, BmpOffset::biPlanes, 1);
    PutU16(file, BmpOffset::biBitCount, static_cast<std::uint16_t>(Shape.BitCount));
    PutU32(file, BmpOffset::biSizeImage, static_cast<std::uint32_t>(pixelBytes));
    PutU32(file, BmpOffset::biClrUsed, static_cast<std::uint32_t>(colors));
    for (std::size_t i = 0; i < colors; ++i)
        for (std::size_t channel = 0; channel < 3; ++channel)
            file[BmpOffset::ColorTable + 4 * i + channel] = static_cast<std::uint8_t>(i);

    // RowByte is asked for the bytes that hold pixels, not for the padding. A partly used last
    // byte counts as well: 10 pixels of 1 bit make 2 bytes out of a stride of 4.
    const std::size_t rowBytes = (static_cast<std::size_t>(Shape.Width) * Shape.BitCount + 7) / 8;
    for (int row = 0; row < Shape.Height; ++row)
        for (std::size_t column = 0; column < rowBytes; ++column)
            file[offBits + stride * static_cast<std::size_t>(row) + column] =
                Shape.RowByte(row, static_cast<int>(column));
    return file;
}

// The first four pixels of stored row 0 have fixed colours, given as blue, green, red; the rest
// follow the formula. For X 4 in row 0 it gives blue 21, green 118 and red 234.
Bgr AsymmetricPixel(int X, int StoredRow)
{
    if (StoredRow == 0) {
        switch (X) {
        case 0:
            return {255, 0, 0};
        case 1:
            return {0, 0, 255};
        case 2:
            return {0, 255, 0};
        case 3:
            return {128, 7, 200};
        default:
            break;
        }
    }
    // Blue is odd-weighted in both directions, so a mirrored row or column never matches it;
    // green differs from blue by an odd amount and red is blue's complement.
    const auto blue = static_cast<std::uint8_t>((5 * X + 11 * StoredRow + 1) & 0xFF);
    const auto green = static_cast<std::uint8_t>((7 * X + 3 * StoredRow + 90) & 0xFF);
    return {blue, green, static_cast<std::uint8_t>(255 - blue)};
}

Bytes AsymmetricSource(int Width, int Height)
{
    // Column counts bytes, three to a pixel in the order blue, green, red: byte 7 is the green of
    // pixel 2.
    return MakeBmp({Width, Height, 24, 0, [](int StoredRow, int Column) {
                        const Bgr pixel = AsymmetricPixel(Column / 3, StoredRow);
                        const int channel = Column % 3;
                        return channel == 0 ? pixel.Blue : channel == 1 ? pixel.Green : pixel.Red;
                    }});
}

Bytes PicturePayload(const Bytes& File, std::string_view ClassName)
{
    // One length byte, the class name, the file size in 4 bytes, then the file. A name of 7
    // characters puts the size at offset 8 and the file at 12. The name may have at most 255
    // characters to fit its length byte.
    Bytes payload(1 + ClassName.size() + 4 + File.size());
    payload[0] = static_cast<std::uint8_t>(ClassName.size());
    std::copy(ClassName.begin(), ClassName.end(), payload.begin() + 1);
    PutU32(payload, 1 + ClassName.size(), static_cast<std::uint32_t>(File.size()));
    std::copy(File.begin(), File.end(),
              payload.begin() + 5 + static_cast<std::ptrdiff_t>(ClassName.size()));
    return payload;
}

std::filesystem::path SourcePicturePath()
{
    const char* copy = std::getenv(SourcePictureVariable);
    // An unset variable and an empty one both fall back to the path compiled in.
    return copy != nullptr && *copy != '\0' ? copy : GRAYLEVEL_SOURCE_PICTURE;
}

Bytes SourcePictureBytes()
{
    return ReadFileBytes(SourcePicturePath());
}

namespace {

// With one byte per pixel a row is 100 bytes, already a multiple of four, so result rows carry no
// padding.
constexpr int ResultSide = 100;
constexpr std::size_t ResultColors = 256;

struct HeaderField
{
    std::string Name;
    std::size_t Offset;
    std::size_t Size;
    std::uint32_t Value;
};

// The field lines of tests/support/result_file_header.txt, built in by CMake, comma-separated.
std::vector<HeaderField> ResultHeaderFields()
{
    std::vector<HeaderField> fields;
    std::size_t offset = 0;
    std::istringstream lines(GRAYLEVEL_RESULT_FILE_HEADER_FIELDS);
    for (std::string line; std::getline(lines, line, ',');) {
        std::istringstream words(line);
        // The offset is the sum of the sizes before it and does not appear in the text, so the
        // order of the fields there decides where each one lands.
        HeaderField field{{}, offset, 0, 0};
        if (!(words >> field.Name >> field.Size >> field.Value) ||
            (field.Size != 2 && field.Size != 4))
            throw std::runtime_error("result_file_header.txt: cannot read \"" + line + "\"");
        fields.push_back(field);
        offset += field.Size;
    }
    return fields;
}

} // namespace

// Source must be a 24-bit file at least 100 pixels wide and 100 stored rows high. A narrower one
// would let the reads run on into the next row.
Bytes ExpectedResultFile(const Bytes& Source)
{
    const std::vector<HeaderField> fields = ResultHeaderFields();
    const std::size_t headerSize = fields.back().Offset + fields.back().Size;
    Bytes file(headerSize + 4 * ResultColors + ResultSide * ResultSide);
    for (const HeaderField& field : fields)
        if (field.Size == 2)
            PutU16(file, field.Offset, static_cast<std::uint16_t>(field.Value));
        else
            PutU32(file, field.Offset, field.Value);
    for (std::size_t level = 0; level < ResultColors; ++level)
        std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(headerSize + 4 * level), 3,
                    static_cast<std::uint8_t>(level));

    // Rows are copied in stored order, with no flip. The first byte of a source pixel, its blue,
    // becomes the palette index: for row 1, column 2 of a source 100 pixels wide, the byte 306
    // into the source pixels goes to byte 102 of the result's.
    const std::size_t pixelsAt = headerSize + 4 * ResultColors;
    const std::size_t sourceStride = Stride(I32At(Source, BmpOffset::biWidth), 24);
    const std::size_t sourcePixelsAt = U32At(Source, BmpOffset::bfOffBits);
    for (std::size_t row = 0; row < ResultSide; ++row)
        for (std::size_t column = 0; column < ResultSide; ++column)
            file[pixelsAt + ResultSide * row + column] =
                Source.at(sourcePixelsAt + sourceStride * row + 3 * column);
    return file;
}

std::string ResultFileDifference(const Bytes& Actual, const Bytes& Expected)
{
    if (Actual == Expected)
        return "";
    if (Actual.size() != Expected.size())
        return std::to_string(Actual.size()) + " bytes where " + std::to_string(Expected.size()) +
               " were expected";
    // The sizes are equal here, which std::mismatch needs as it gets no end for the second file.
    // The files are also known to differ, so the offset found lies inside both.
    const auto first = static_cast<std::size_t>(
        std::mismatch(Actual.begin(), Actual.end(), Expected.begin()).first - Actual.begin());
    std::string where;
    const std::vector<HeaderField> fields = ResultHeaderFields();
    const std::size_t headerSize = fields.back().Offset + fields.back().Size;
    const std::size_t pixelsAt = headerSize + 4 * ResultColors;
    if (first < headerSize) {
        // Fields are in ascending order, so the first one that ends beyond the offset contains it.
        for (const HeaderField& field : fields)
            if (first < field.Offset + field.Size) {
                where = field.Name;
                break;
            }
    } else if (first < pixelsAt) {
        where = "colour table entry " + std::to_string((first - headerSize) / 4);
    } else {
        where = "stored row " + std::to_string((first - pixelsAt) / ResultSide) + ", column " +
                std::to_string((first - pixelsAt) % ResultSide);
    }
    // The byte values come out as decimal numbers. With a 54-byte header, offset 60 is named
    // colour table entry 1, and offset 1283 is stored row 2, column 5.
    return where + " differs first, at offset " + std::to_string(first) + ": " +
           std::to_string(Actual[first]) + " where " + std::to_string(Expected[first]) +
           " was expected";
}

} // namespace TestSupport
