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
    const String size =
        std::to_string(Image.Width()) + " by " + std::to_string(Image.Height()) + " pixels";
    if (Image.BitCount() <= 8 && IsGrayTable(Image.ColorTable()))
        return "Gray-level picture, " + size;
    return "Colour picture, " + size + ", " + std::to_string(Image.BitCount()) + " bits per pixel";
}

// An image crosses to the window system as plain values. Its size, depth and rows were checked
// when it was made, so nothing is checked here, nor in the drivers.
TNativeImage NativeImageOf(const TDeviceIndependentImage& Image)
{
    TNativeImage image;
    image.Width = Image.Width();
    image.Height = Image.Height();
    image.BitCount = Image.BitCount();
    image.Stride = Image.Stride();
    image.Rows = Image.Rows();
    if (Image.BitCount() == 8) {
        const std::size_t defined = std::min(Image.ColorTable().size(), image.Palette.size());
        for (std::size_t i = 0; i < defined; ++i) {
            const RGBQUAD& entry = Image.ColorTable()[i];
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
