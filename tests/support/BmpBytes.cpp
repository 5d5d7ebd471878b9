#include "BmpBytes.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace TestSupport {

std::uint16_t U16At(const Bytes& Data, std::size_t Offset)
{
    return static_cast<std::uint16_t>(Data.at(Offset) | Data.at(Offset + 1) << 8);
}

std::uint32_t U32At(const Bytes& Data, std::size_t Offset)
{
    return std::uint32_t{U16At(Data, Offset)} | std::uint32_t{U16At(Data, Offset + 2)} << 16;
}

std::int32_t I32At(const Bytes& Data, std::size_t Offset)
{
    return static_cast<std::int32_t>(U32At(Data, Offset));
}

void PutU16(Bytes& Data, std::size_t Offset, std::uint16_t Value)
{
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
    return (static_cast<std::size_t>(Width) * static_cast<std::size_t>(BitCount) + 31) / 32 * 4;
}

Bytes MakeBmp(const BmpShape& Shape)
{
    const std::size_t colors = Shape.BitCount <= 8 ? static_cast<std::size_t>(Shape.ColorCount) : 0;
    const std::size_t stride = Stride(Shape.Width, Shape.BitCount);
    const std::size_t pixelBytes = stride * static_cast<std::size_t>(Shape.Height);
    const std::size_t offBits = 54 + 4 * colors;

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

    const std::size_t rowBytes = (static_cast<std::size_t>(Shape.Width) * Shape.BitCount + 7) / 8;
    for (int row = 0; row < Shape.Height; ++row)
        for (std::size_t column = 0; column < rowBytes; ++column)
            file[offBits + stride * static_cast<std::size_t>(row) + column] =
                Shape.RowByte(row, static_cast<int>(column));
    return file;
}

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
    return MakeBmp({Width, Height, 24, 0, [](int StoredRow, int Column) {
                        const Bgr pixel = AsymmetricPixel(Column / 3, StoredRow);
                        const int channel = Column % 3;
                        return channel == 0 ? pixel.Blue : channel == 1 ? pixel.Green : pixel.Red;
                    }});
}

Bytes PicturePayload(const Bytes& File, std::string_view ClassName)
{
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
    return copy != nullptr && *copy != '\0' ? copy : GRAYLEVEL_SOURCE_PICTURE;
}

Bytes SourcePictureBytes()
{
    return ReadFileBytes(SourcePicturePath());
}

} // namespace TestSupport
