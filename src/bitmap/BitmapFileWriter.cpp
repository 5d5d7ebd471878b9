/*
 * Writes an image as a BMP file: both headers, the colour table and the pixel rows, in that order.
 * Sizes and offsets are worked out afresh from the width, height, depth and number of colours
 * rather than copied from the image's header, and the resolution fields are written as zero.
 * Everything is prepared in memory before the first WriteBuffer, so an image refused for having
 * too few pixel bytes leaves the stream untouched.
 */
#include "BitmapFileWriter.hpp"

#include "LittleEndian.hpp"
#include "Streams.hpp"

void WriteBitmapFile(TStream& Stream, const TDeviceIndependentImage& Image)
{
    const BITMAPINFOHEADER& source = Image.Header;
    const auto colorCount = static_cast<DWORD>(Image.ColorTable.size());
    const auto pixelBytes =
        static_cast<DWORD>(RowStride(source.biWidth, source.biBitCount) * source.biHeight);
    // A full 8-bit table gives 14 + 40 + 4 * 256 = 1078; an image without a table gives 54.
    const auto offBits =
        static_cast<DWORD>(FileHeaderSize + InfoHeaderSize + ColorTableEntrySize * colorCount);
    if (Image.Bits.size() < pixelBytes)
        throw EInvalidGraphic(String(Messages::SInvalidBitmap));

    // Put writes as many bytes as its argument's type has, so each constant is given its field's
    // width; a plain 0 would take four bytes and shift the fields after it.
    LittleEndianWriter<FileHeaderSize> fileHeader;
    fileHeader
        .Put(BitmapSignature)             // bfType
        .Put(DWORD{offBits + pixelBytes}) // bfSize
        .Put(WORD{0})                     // bfReserved1
        .Put(WORD{0})                     // bfReserved2
        .Put(offBits);                    // bfOffBits

    LittleEndianWriter<InfoHeaderSize> infoHeader;
    infoHeader
        .Put(static_cast<DWORD>(InfoHeaderSize)) // biSize
        .Put(source.biWidth)                     // biWidth
        .Put(source.biHeight)                    // biHeight, positive: bottom row first
        .Put(WORD{1})                            // biPlanes
        .Put(source.biBitCount)                  // biBitCount
        .Put(BI_RGB)                             // biCompression
        .Put(pixelBytes)                         // biSizeImage
        .Put(std::int32_t{0})                    // biXPelsPerMeter
        .Put(std::int32_t{0})                    // biYPelsPerMeter
        .Put(colorCount)                         // biClrUsed
        .Put(DWORD{0});                          // biClrImportant

    TLayerVector<BYTE> colorTable;
    colorTable.reserve(ColorTableEntrySize * colorCount);
    for (const RGBQUAD& entry : Image.ColorTable)
        colorTable.insert(colorTable.end(), {entry.rgbBlue, entry.rgbGreen, entry.rgbRed, 0});

    Stream.WriteBuffer(fileHeader.Bytes().data(), fileHeader.Bytes().size());
    Stream.WriteBuffer(infoHeader.Bytes().data(), infoHeader.Bytes().size());
    Stream.WriteBuffer(colorTable.data(), colorTable.size());
    Stream.WriteBuffer(Image.Bits.data(), pixelBytes);
}
