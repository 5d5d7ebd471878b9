/*
 * Turns a BMP stream into a TDeviceIndependentImage in one forward pass: the two headers, then the
 * colour table, then the pixel rows. Each header is read into a fixed byte array and decoded field
 * by field, and the info header is checked before any size derived from it is used. Memory for the
 * colour table and the pixels is taken only once the stream is known to hold them. A picture
 * outside what the layer describes raises EInvalidGraphic, and a stream too short for its table or
 * pixels raises EReadError.
 */
#include "BitmapFileReader.hpp"

#include "LittleEndian.hpp"
#include "Streams.hpp"

namespace {

[[noreturn]] void InvalidBitmap()
{
    throw EInvalidGraphic(String(Messages::SInvalidBitmap));
}

template <std::size_t N> std::array<std::uint8_t, N> ReadRecord(TStream& Stream)
{
    std::array<std::uint8_t, N> bytes{};
    Stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

BITMAPFILEHEADER ReadFileHeader(TStream& Stream)
{
    const auto bytes = ReadRecord<FileHeaderSize>(Stream);
    BITMAPFILEHEADER header;
    // The order of the calls is the order in the file, since each Get moves on by the size of its
    // field: 2 + 4 + 2 + 2 + 4 = 14 bytes.
    LittleEndianReader(bytes)
        .Get(header.bfType)
        .Get(header.bfSize)
        .Get(header.bfReserved1)
        .Get(header.bfReserved2)
        .Get(header.bfOffBits);
    return header;
}

BITMAPINFOHEADER ReadInfoHeader(TStream& Stream)
{
    const auto bytes = ReadRecord<InfoHeaderSize>(Stream);
    BITMAPINFOHEADER header;
    LittleEndianReader(bytes)
        .Get(header.biSize)
        .Get(header.biWidth)
        .Get(header.biHeight)
        .Get(header.biPlanes)
        .Get(header.biBitCount)
        .Get(header.biCompression)
        .Get(header.biSizeImage)
        .Get(header.biXPelsPerMeter)
        .Get(header.biYPelsPerMeter)
        .Get(header.biClrUsed)
        .Get(header.biClrImportant);
    return header;
}

bool IsSupportedDepth(WORD BitCount)
{
    return BitCount == 8 || BitCount == 24 || BitCount == 32;
}

// Only bottom-up, uncompressed images with a plain 40-byte info header are described by the
// layer; anything else would need a decoder we do not have.
void RequireRepresentable(const BITMAPINFOHEADER& Header)
{
    if (Header.biSize != InfoHeaderSize || Header.biCompression != BI_RGB ||
        !IsSupportedDepth(Header.biBitCount))
        InvalidBitmap();
    if (Header.biWidth <= 0 || Header.biWidth > MaxBitmapSide || Header.biHeight <= 0 ||
        Header.biHeight > MaxBitmapSide)
        InvalidBitmap();
    // Sides within the limit can still ask for too much together: 32768 x 32768 at 8 bits is 2^30
    // bytes, over the 2^28 allowed.
    const std::size_t rowsNeed = RowStride(Header.biWidth, Header.biBitCount) * Header.biHeight;
    if (rowsNeed > MaxPixelArrayBytes || Header.biSizeImage > MaxPixelArrayBytes)
        InvalidBitmap();
    // Zero means the size is not given, and ReadBitmapFile then works it out from the rows. A
    // given size may exceed what the rows need but not fall short of it.
    if (Header.biSizeImage != 0 && Header.biSizeImage < rowsNeed)
        InvalidBitmap();
}

std::size_t ColorTableEntries(const BITMAPINFOHEADER& Header)
{
    if (Header.biBitCount > 8)
        return 0;
    // At 8 bits the full table has 256 entries: biClrUsed 0 gives 256, 16 gives 16, and 300 is
    // refused.
    const std::size_t full = std::size_t{1} << Header.biBitCount;
    if (Header.biClrUsed > full)
        InvalidBitmap();
    return Header.biClrUsed == 0 ? full : Header.biClrUsed;
}

// A length taken from a header is honoured only when the stream really holds that many bytes,
// so a damaged header cannot make us allocate for data that is not there.
void RequireAvailable(TStream& Stream, std::size_t Count)
{
    if (static_cast<std::uint64_t>(Stream.Remaining()) < Count)
        throw EReadError(String(Messages::SReadError));
}

} // namespace

TDeviceIndependentImage ReadBitmapFile(TStream& Stream)
{
    const BITMAPFILEHEADER fileHeader = ReadFileHeader(Stream);
    if (fileHeader.bfType != BitmapSignature)
        InvalidBitmap();

    TDeviceIndependentImage image;
    image.Header = ReadInfoHeader(Stream);
    if (image.Header.biPlanes != 1)
        InvalidBitmap();
    RequireRepresentable(image.Header);

    const std::size_t entries = ColorTableEntries(image.Header);
    RequireAvailable(Stream, entries * ColorTableEntrySize);
    image.ColorTable.resize(entries);
    for (RGBQUAD& entry : image.ColorTable) {
        const auto bytes = ReadRecord<ColorTableEntrySize>(Stream);
        entry = {bytes[0], bytes[1], bytes[2], bytes[3]};
    }

    const std::size_t pixelBytes =
        image.Header.biSizeImage != 0
            ? image.Header.biSizeImage
            : RowStride(image.Header.biWidth, image.Header.biBitCount) * image.Header.biHeight;
    RequireAvailable(Stream, pixelBytes);
    image.Bits.resize(pixelBytes);
    Stream.ReadBuffer(image.Bits.data(), pixelBytes);
    return image;
}
