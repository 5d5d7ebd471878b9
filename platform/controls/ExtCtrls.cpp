#include "ExtCtrls.hpp"

#include "DeviceIndependentImage.hpp"

#include <algorithm>
#include <span>

namespace {

// A colour table whose every entry has equal red, green and blue: what a gray-level picture
// carries, whatever the number of shades.
bool IsGrayTable(std::span<const RGBQUAD> Table)
{
    return !Table.empty() && std::all_of(Table.begin(), Table.end(), [](const RGBQUAD& Entry) {
        return Entry.rgbRed == Entry.rgbGreen && Entry.rgbGreen == Entry.rgbBlue;
    });
}

String DescribeImage(const TDeviceIndependentImage& Image)
{
    const BITMAPINFOHEADER& header = Image.Header;
    const String size =
        std::to_string(header.biWidth) + " by " + std::to_string(header.biHeight) + " pixels";
    if (header.biBitCount <= 8 && IsGrayTable(Image.ColorTable))
        return "Gray-level picture, " + size;
    return "Colour picture, " + size + ", " + std::to_string(header.biBitCount) + " bits per pixel";
}

[[noreturn]] void InvalidBitmap()
{
    throw EInvalidGraphic(String(Messages::SInvalidBitmap));
}

// The one check between a stored image and the window system: a size the layer describes, a depth
// the drivers draw, and rows that cover the height.
TNativeImage NativeImageOf(const TDeviceIndependentImage& Image)
{
    const BITMAPINFOHEADER& header = Image.Header;
    if (header.biWidth <= 0 || header.biWidth > MaxBitmapSide || header.biHeight <= 0 ||
        header.biHeight > MaxBitmapSide)
        InvalidBitmap();
    if (header.biBitCount != 8 && header.biBitCount != 24 && header.biBitCount != 32)
        InvalidBitmap();
    const std::size_t stride = RowStride(header.biWidth, header.biBitCount);
    const auto rows = static_cast<std::size_t>(header.biHeight);
    if (Image.Bits.size() / stride < rows)
        InvalidBitmap();

    TNativeImage image;
    image.Width = header.biWidth;
    image.Height = header.biHeight;
    image.BitCount = header.biBitCount;
    image.Stride = stride;
    image.Rows = std::span<const std::uint8_t>(Image.Bits.data(), stride * rows);
    if (header.biBitCount == 8) {
        const std::size_t defined = std::min(Image.ColorTable.size(), image.Palette.size());
        for (std::size_t i = 0; i < defined; ++i) {
            const RGBQUAD& entry = Image.ColorTable[i];
            image.Palette[i] = {entry.rgbRed, entry.rgbGreen, entry.rgbBlue};
        }
    }
    return image;
}

} // namespace

TImage::TImage(TComponent* AOwner) : TControl(AOwner), FPicture(std::make_unique<TPicture>())
{
    FPicture->OnChange = [this](TObject*) {
        Invalidate();
        if (Parent() != nullptr)
            Parent()->AccessibleDescriptionChanged(*this);
    };
}

TImage::~TImage() = default;

void TImage::Paint(TNativeCanvas& Canvas, const TNativeRect& Clip)
{
    const auto* bitmap = dynamic_cast<const TBitmap*>(FPicture->Graphic());
    if (bitmap == nullptr || bitmap->Empty())
        return;
    if (const TDeviceIndependentImage* image = bitmap->DeviceIndependentImage())
        Canvas.DrawImage(Left(), Top(), NativeImageOf(*image), Clip);
}

String TImage::AccessibleDescription() const
{
    const auto* bitmap = dynamic_cast<const TBitmap*>(FPicture->Graphic());
    const TDeviceIndependentImage* image =
        bitmap != nullptr && !bitmap->Empty() ? bitmap->DeviceIndependentImage() : nullptr;
    return image != nullptr ? DescribeImage(*image) : "Empty picture";
}
