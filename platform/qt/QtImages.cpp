/*
 * Turns the layer's stored pixels into Qt images and icons by copying them into memory Qt owns.
 * Rows of 8 and 24 bits are copied as they stand into a matching Qt format, while other depths are
 * converted pixel by pixel.
 */
#include "QtImages.hpp"

#include "SysUtils.hpp"

#include <QList>
#include <QPixmap>
#include <cstdint>
#include <cstring>

namespace {

QImage NewImage(int Width, int Height, QImage::Format Format)
{
    QImage image(Width, Height, Format);
    // Qt signals a failed allocation by a null image; it does the same for a zero or negative
    // size, which therefore throws too.
    if (image.isNull())
        throw EOutOfMemory(String(Messages::SOutOfMemory));
    return image;
}

} // namespace

QImage ImageFromNative(const TNativeImage& Image)
{
    const int width = Image.Width;
    const int height = Image.Height;
    // Stored rows run bottom to top.
    const auto storedRow = [&](int Y) {
        // With a height of 3, Y 0 reads stored row 2 and Y 2 reads stored row 0.
        return Image.Rows.data() + static_cast<std::size_t>(height - 1 - Y) * Image.Stride;
    };
    const auto columns = static_cast<std::size_t>(width);

    if (Image.BitCount == 8) {
        QImage image = NewImage(width, height, QImage::Format_Indexed8);
        QList<QRgb> table;
        table.reserve(static_cast<qsizetype>(Image.Palette.size()));
        for (const TNativeColor& entry : Image.Palette)
            table.append(qRgb(entry.Red, entry.Green, entry.Blue));
        image.setColorTable(table);
        // Rows are copied one at a time because Qt's row length may differ from Stride.
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), storedRow(y), columns);
        return image;
    }
    if (Image.BitCount == 24) {
        QImage image = NewImage(width, height, QImage::Format_BGR888);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), storedRow(y), columns * 3);
        return image;
    }
    QImage image = NewImage(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Four bytes per pixel, blue first; the fourth is skipped and the pixel becomes opaque.
        const std::uint8_t* source = storedRow(y);
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::size_t x = 0; x < columns; ++x, source += 4)
            target[x] = qRgb(source[2], source[1], source[0]);
    }
    return image;
}

QIcon IconFromNative(TNativeIconPixels Rgba)
{
    constexpr int side = NativeIconSide;
    QImage image = NewImage(side, side, QImage::Format_RGBA8888);
    // These rows already run top to bottom, so nothing is flipped.
    for (int y = 0; y < side; ++y)
        std::memcpy(image.scanLine(y), Rgba.data() + static_cast<std::size_t>(y) * side * 4,
                    std::size_t{side} * 4);
    return QIcon(QPixmap::fromImage(image));
}
