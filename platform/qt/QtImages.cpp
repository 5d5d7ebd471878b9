#include "QtImages.hpp"

#include "BitmapFileLayout.hpp"
#include "Icon.hpp"

#include <QList>
#include <QPixmap>
#include <cstring>

namespace {

[[noreturn]] void InvalidBitmap()
{
    throw EInvalidGraphic(String(Messages::SInvalidBitmap));
}

QImage NewImage(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    if (image.isNull())
        throw EOutOfMemory(String(Messages::SOutOfMemory));
    return image;
}

} // namespace

QImage ImageFromDib(const TDeviceIndependentImage& Dib)
{
    const BITMAPINFOHEADER& header = Dib.Header;
    const int width = header.biWidth;
    const int height = header.biHeight;
    if (width <= 0 || width > MaxBitmapSide || height <= 0 || height > MaxBitmapSide)
        InvalidBitmap();
    const std::size_t stride = RowStride(width, header.biBitCount);
    if (Dib.Bits.size() / stride < static_cast<std::size_t>(height))
        InvalidBitmap();
    // Stored rows run bottom to top.
    const auto storedRow = [&](int y) {
        return Dib.Bits.data() + static_cast<std::size_t>(height - 1 - y) * stride;
    };
    const auto columns = static_cast<std::size_t>(width);

    switch (header.biBitCount) {
    case 8: {
        QImage image = NewImage(width, height, QImage::Format_Indexed8);
        QList<QRgb> table(256, qRgb(0, 0, 0));
        for (std::size_t i = 0; i < Dib.ColorTable.size() && i < 256; ++i) {
            const RGBQUAD& entry = Dib.ColorTable[i];
            table[static_cast<qsizetype>(i)] = qRgb(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
        }
        image.setColorTable(table);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), storedRow(y), columns);
        return image;
    }
    case 24: {
        QImage image = NewImage(width, height, QImage::Format_BGR888);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), storedRow(y), columns * 3);
        return image;
    }
    case 32: {
        QImage image = NewImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            const BYTE* source = storedRow(y);
            auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (std::size_t x = 0; x < columns; ++x, source += 4)
                target[x] = qRgb(source[2], source[1], source[0]);
        }
        return image;
    }
    default:
        InvalidBitmap();
    }
}

QIcon IconFromImage(const TIconImage& Icon)
{
    constexpr int side = TIconImage::Side;
    if (Icon.Rgba.size() != std::size_t{side} * side * 4)
        throw EInvalidGraphic(String(Messages::SInvalidBitmap));
    QImage image = NewImage(side, side, QImage::Format_RGBA8888);
    for (int y = 0; y < side; ++y)
        std::memcpy(image.scanLine(y), Icon.Rgba.data() + static_cast<std::size_t>(y) * side * 4,
                    std::size_t{side} * 4);
    return QIcon(QPixmap::fromImage(image));
}
