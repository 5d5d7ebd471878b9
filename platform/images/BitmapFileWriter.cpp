/*
 * Lays an image out as a BMP file. The sizes are worked out first, because the file header leads
 * the file yet holds the pixel offset and the total length. All parts are built in memory before
 * the first write to the stream.
 */
#include "BitmapFileWriter.hpp"

#include "Streams.hpp"

void WriteBitmapFile(TStream& Stream, const TDeviceIndependentImage& Image)
{
    // Rows leaves out bytes that follow the last row, so an image read from a file with such bytes
    // is written shorter.
    const std::span<const std::uint8_t> rows = Image.Rows();
    const auto colorCount = static_cast<DWORD>(Image.ColorTable().size());
    const auto pixelBytes = static_cast<DWORD>(rows.size());
    // The pixels follow directly after the table: 14 + 40 + 4 * 256 = 1078 with 256 colours, 54
    // with none.
    const auto offBits =
        static_cast<DWORD>(FileHeaderSize + InfoHeaderSize + ColorTableEntrySize * colorCount);

    BITMAPFILEHEADER fileHeader;
    fileHeader.bfType = BitmapSignature;
    fileHeader.bfSize = offBits + pixelBytes;
    fileHeader.bfOffBits = offBits;

    BITMAPINFOHEADER infoHeader;
    infoHeader.biSize = InfoHeaderSize;
    infoHeader.biWidth = Image.Width();
    infoHeader.biHeight = Image.Height(); // positive: bottom row first
    infoHeader.biPlanes = 1;
    infoHeader.biBitCount = Image.BitCount();
    infoHeader.biCompression = BI_RGB;
    infoHeader.biSizeImage = pixelBytes;
    infoHeader.biClrUsed = colorCount;

    TLayerVector<BYTE> colorTable;
    colorTable.reserve(ColorTableEntrySize * colorCount);
    for (const RGBQUAD& entry : Image.ColorTable()) {
        // The reserved byte goes out as zero, whatever a file read earlier carried there.
        const auto bytes = RecordBytes(RGBQUAD{entry.rgbBlue, entry.rgbGreen, entry.rgbRed, 0});
        colorTable.insert(colorTable.end(), bytes.begin(), bytes.end());
    }

    const auto fileHeaderBytes = RecordBytes(fileHeader);
    const auto infoHeaderBytes = RecordBytes(infoHeader);
    Stream.WriteBuffer(fileHeaderBytes.data(), fileHeaderBytes.size());
    Stream.WriteBuffer(infoHeaderBytes.data(), infoHeaderBytes.size());
    // An image without a colour table still makes this write, with a length of zero.
    Stream.WriteBuffer(colorTable.data(), colorTable.size());
    Stream.WriteBuffer(rows.data(), rows.size());
}
