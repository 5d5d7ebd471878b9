#include "BmpBytes.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace TestSupport {

std::uint16_t U16At(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

std::uint32_t U32At(const Bytes& bytes, std::size_t offset)
{
    return std::uint32_t{U16At(bytes, offset)} | std::uint32_t{U16At(bytes, offset + 2)} << 16;
}

std::int32_t I32At(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::int32_t>(U32At(bytes, offset));
}

void PutU16(Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = static_cast<std::uint8_t>(value & 0xFF);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    PutU16(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    PutU16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

std::size_t Stride(int width, int bitCount)
{
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

Bytes MakeBmp(const BmpShape& shape)
{
    const std::size_t colors = shape.BitCount <= 8 ? static_cast<std::size_t>(shape.ColorCount) : 0;
    const std::size_t stride = Stride(shape.Width, shape.BitCount);
    const std::size_t pixelBytes = stride * static_cast<std::size_t>(shape.Height);
    const std::size_t offBits = 54 + 4 * colors;

    Bytes file(offBits + pixelBytes, 0);
    file[0] = 'B';
    file[1] = 'M';
    PutU32(file, BmpOffset::bfSize, static_cast<std::uint32_t>(file.size()));
    PutU32(file, BmpOffset::bfOffBits, static_cast<std::uint32_t>(offBits));
    PutU32(file, BmpOffset::biSize, 40);
    PutU32(file, BmpOffset::biWidth, static_cast<std::uint32_t>(shape.Width));
    PutU32(file, BmpOffset::biHeight, static_cast<std::uint32_t>(shape.Height));
    PutU16(file, BmpOffset::biPlanes, 1);
    PutU16(file, BmpOffset::biBitCount, static_cast<std::uint16_t>(shape.BitCount));
    PutU32(file, BmpOffset::biSizeImage, static_cast<std::uint32_t>(pixelBytes));
    PutU32(file, BmpOffset::biClrUsed, static_cast<std::uint32_t>(colors));
    for (std::size_t i = 0; i < colors; ++i)
        for (std::size_t channel = 0; channel < 3; ++channel)
            file[BmpOffset::ColorTable + 4 * i + channel] = static_cast<std::uint8_t>(i);

    const std::size_t rowBytes = (static_cast<std::size_t>(shape.Width) * shape.BitCount + 7) / 8;
    for (int row = 0; row < shape.Height; ++row)
        for (std::size_t column = 0; column < rowBytes; ++column)
            file[offBits + stride * static_cast<std::size_t>(row) + column] =
                shape.RowByte(row, static_cast<int>(column));
    return file;
}

Bgr AsymmetricPixel(int x, int storedRow)
{
    if (storedRow == 0) {
        switch (x) {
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
    const auto blue = static_cast<std::uint8_t>((5 * x + 11 * storedRow + 1) & 0xFF);
    const auto green = static_cast<std::uint8_t>((7 * x + 3 * storedRow + 90) & 0xFF);
    return {blue, green, static_cast<std::uint8_t>(255 - blue)};
}

Bytes AsymmetricSource(int width, int height)
{
    return MakeBmp({width, height, 24, 0, [](int storedRow, int column) {
                        const Bgr pixel = AsymmetricPixel(column / 3, storedRow);
                        const int channel = column % 3;
                        return channel == 0 ? pixel.Blue : channel == 1 ? pixel.Green : pixel.Red;
                    }});
}

Bytes PicturePayload(const Bytes& file, std::string_view className)
{
    Bytes payload(1 + className.size() + 4 + file.size());
    payload[0] = static_cast<std::uint8_t>(className.size());
    std::copy(className.begin(), className.end(), payload.begin() + 1);
    PutU32(payload, 1 + className.size(), static_cast<std::uint32_t>(file.size()));
    std::copy(file.begin(), file.end(),
              payload.begin() + 5 + static_cast<std::ptrdiff_t>(className.size()));
    return payload;
}

Bytes ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

Bytes SourcePictureBytes()
{
    return ReadFileBytes(GRAYLEVEL_SOURCE_PICTURE);
}

} // namespace TestSupport
