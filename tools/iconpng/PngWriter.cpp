/*
 * Builds a complete PNG in memory from raw RGBA pixels. The encoder checks the dimensions and the
 * buffer size, puts a filter byte before each row, wraps the rows in an uncompressed zlib stream
 * and emits them between a header chunk and an end chunk. Two checksums are involved: Adler-32
 * closes the zlib stream, and a CRC-32 closes each chunk around it.
 */
#include "PngWriter.hpp"

#include "FormcError.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace IconPng {
namespace {

constexpr std::array<std::uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t MaxDimension = 0x7fffffff;
constexpr std::uint8_t BitDepth = 8;
constexpr std::uint8_t ColourTypeRgba = 6;
constexpr std::size_t BytesPerPixel = 4;
constexpr std::uint8_t FilterNone = 0;
constexpr std::size_t MaxStoredBlock = 0xffff;
// All rows go into one IDAT chunk, whose length the format caps at 2^31 - 1 bytes; 1 GiB of rows
// stays below that with the deflate blocks' framing, and far above any icon.
constexpr std::uint64_t MaxImageData = std::uint64_t{1} << 30;

// The CRC of ISO 3309 that every chunk ends with: reflected polynomial 0xedb88320.
constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        // Eight shifts reduce one byte value to its table entry: 128 becomes 1 after seven of
        // them, and the eighth gives 0xedb88320 for table[128].
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> CrcTable = MakeCrcTable();

std::uint32_t Crc32(std::span<const std::uint8_t> Data)
{
    // Starting from all ones makes leading zero bytes count; with a zero start they would leave
    // the register unchanged.
    std::uint32_t c = 0xffffffffu;
    for (std::uint8_t byte : Data)
        c = CrcTable[(c ^ byte) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

std::uint32_t Adler32(std::span<const std::uint8_t> Data)
{
    constexpr std::uint32_t Modulus = 65521;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : Data) {
        // Reducing at each byte keeps both sums below 65521, so each fits its 16-bit half of the
        // result; the single byte 1 gives a = 2, b = 2 and 0x00020002.
        a = (a + byte) % Modulus;
        b = (b + a) % Modulus;
    }
    return (b << 16) | a;
}

// PNG's own fields are big-endian; only the deflate block lengths inside the zlib stream are
// little-endian.
void PutU32BigEndian(std::vector<std::uint8_t>& Out, std::uint32_t Value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        Out.push_back(static_cast<std::uint8_t>(Value >> shift));
}

void PutU16LittleEndian(std::vector<std::uint8_t>& Out, std::uint16_t Value)
{
    Out.push_back(static_cast<std::uint8_t>(Value));
    Out.push_back(static_cast<std::uint8_t>(Value >> 8));
}

void PutChunk(std::vector<std::uint8_t>& Out, std::string_view Type,
              std::span<const std::uint8_t> Data)
{
    if (Data.size() > MaxDimension)
        throw Formc::FormcError("PNG: a " + std::string(Type) + " chunk of " +
                                std::to_string(Data.size()) +
                                " bytes is longer than the format's 2147483647");
    PutU32BigEndian(Out, static_cast<std::uint32_t>(Data.size()));
    // An offset survives the reallocation the inserts may cause, where an iterator would not. The
    // CRC starts here: it covers type and data but not the length.
    std::size_t typeAt = Out.size();
    Out.insert(Out.end(), Type.begin(), Type.end());
    Out.insert(Out.end(), Data.begin(), Data.end());
    PutU32BigEndian(Out, Crc32(std::span(Out).subspan(typeAt)));
}

std::vector<std::uint8_t> ZlibStored(std::span<const std::uint8_t> Data)
{
    std::vector<std::uint8_t> out;
    out.push_back(0x78); // CMF: deflate, 32 KiB window
    out.push_back(0x01); // FLG: no dictionary, fastest; CMF * 256 + FLG is a multiple of 31
    std::size_t at = 0;
    // The body runs once even for empty Data, because the stream needs a final block. 70000 bytes
    // become blocks of 65535 and 4465, the second marked last.
    do {
        std::size_t length = std::min(MaxStoredBlock, Data.size() - at);
        bool last = at + length == Data.size();
        out.push_back(last ? 0x01 : 0x00); // BFINAL, BTYPE 00 (stored), the rest padding
        PutU16LittleEndian(out, static_cast<std::uint16_t>(length));  // LEN
        PutU16LittleEndian(out, static_cast<std::uint16_t>(~length)); // NLEN
        out.insert(out.end(), Data.begin() + static_cast<std::ptrdiff_t>(at),
                   Data.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < Data.size());
    // The checksum is over the data itself, without the block framing.
    PutU32BigEndian(out, Adler32(Data));
    return out;
}

} // namespace

std::vector<std::uint8_t> EncodeRgbaPng(std::uint32_t Width, std::uint32_t Height,
                                        std::span<const std::uint8_t> Rgba)
{
    if (Width == 0 || Height == 0 || Width > MaxDimension || Height > MaxDimension)
        throw Formc::FormcError("PNG: expected width and height from 1 to 2147483647, got " +
                                std::to_string(Width) + " x " + std::to_string(Height));
    const std::uint64_t rowBytes = std::uint64_t{Width} * BytesPerPixel;
    // The dimension limits above keep this product just below 2^64, so it can't wrap and slip
    // under the limit. The 1 is the row's filter byte: a 32 x 32 icon has 129 * 32 = 4128 bytes of
    // rows.
    if ((rowBytes + 1) * Height > MaxImageData)
        throw Formc::FormcError("PNG: " + std::to_string(Width) + " x " + std::to_string(Height) +
                                " pixels are more than this writer takes, 1 GiB of rows");
    // An exact match keeps the row slices taken below inside Rgba.
    if (Rgba.size() != rowBytes * Height)
        throw Formc::FormcError("PNG: expected " + std::to_string(Width) + " x " +
                                std::to_string(Height) + " RGBA pixels, got " +
                                std::to_string(Rgba.size()) + " bytes");

    std::vector<std::uint8_t> header;
    PutU32BigEndian(header, Width);
    PutU32BigEndian(header, Height);
    header.push_back(BitDepth);
    header.push_back(ColourTypeRgba);
    header.push_back(0); // compression method: deflate
    header.push_back(0); // filter method: adaptive, each row naming its filter
    header.push_back(0); // interlace method: none

    std::vector<std::uint8_t> scanlines;
    scanlines.reserve(static_cast<std::size_t>((rowBytes + 1) * Height));
    for (std::size_t row = 0; row < Height; ++row) {
        scanlines.push_back(FilterNone);
        auto first = Rgba.begin() + static_cast<std::ptrdiff_t>(row * rowBytes);
        scanlines.insert(scanlines.end(), first, first + static_cast<std::ptrdiff_t>(rowBytes));
    }

    std::vector<std::uint8_t> png(Signature.begin(), Signature.end());
    // The format wants IHDR first and IEND last; the empty IEND still carries a length of 0 and a
    // CRC.
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", ZlibStored(scanlines));
    PutChunk(png, "IEND", {});
    return png;
}

} // namespace IconPng
