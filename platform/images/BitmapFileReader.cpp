#include "BitmapFileReader.hpp"

#include "Streams.hpp"

namespace {

template <class Record> Record ReadFromStream(TStream& Stream)
{
    std::array<std::uint8_t, Record::Size> bytes{};
    Stream.ReadBuffer(bytes.data(), bytes.size());
    return ReadRecord<Record>(bytes);
}

// Only bottom-up, uncompressed images with a plain 40-byte info header are described by the
// layer; anything else would need a decoder we do not have. A file holds at least one pixel. The
// returned size is what the rows need; the image's own rule is checked again when it is made.
std::size_t RequireRepresentable(const BITMAPINFOHEADER& Header)
{
    if (Header.biSize != InfoHeaderSize || Header.biPlanes != 1 || Header.biCompression != BI_RGB ||
        Header.biWidth == 0 || Header.biHeight == 0)
        InvalidBitmap();
    const std::size_t rowsNeed = PixelArraySize(Header.biWidth, Header.biHeight, Header.biBitCount);
    if (Header.biSizeImage > MaxPixelArrayBytes ||
        (Header.biSizeImage != 0 && Header.biSizeImage < rowsNeed))
        InvalidBitmap();
    return rowsNeed;
}

std::size_t ColorTableEntries(const BITMAPINFOHEADER& Header)
{
    const std::size_t full = ColorTableCapacity(Header.biBitCount);
    if (full == 0)
        return 0;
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
    if (ReadFromStream<BITMAPFILEHEADER>(Stream).bfType != BitmapSignature)
        InvalidBitmap();
    const auto header = ReadFromStream<BITMAPINFOHEADER>(Stream);
    const std::size_t rowsNeed = RequireRepresentable(header);

    const std::size_t entries = ColorTableEntries(header);
    RequireAvailable(Stream, entries * ColorTableEntrySize);
    TLayerVector<RGBQUAD> colorTable(entries);
    for (RGBQUAD& entry : colorTable)
        entry = ReadFromStream<RGBQUAD>(Stream);

    const std::size_t pixelBytes = header.biSizeImage != 0 ? header.biSizeImage : rowsNeed;
    RequireAvailable(Stream, pixelBytes);
    TLayerVector<std::uint8_t> bits(pixelBytes);
    Stream.ReadBuffer(bits.data(), pixelBytes);
    return TDeviceIndependentImage::Create(header.biWidth, header.biHeight, header.biBitCount,
                                           std::move(bits), std::move(colorTable));
}
