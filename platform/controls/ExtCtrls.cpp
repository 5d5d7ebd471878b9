#include "ExtCtrls.hpp"

#include "BitmapFileLayout.hpp"

#include <algorithm>

namespace {

// A colour table whose every entry has equal red, green and blue: what a gray-level picture
// carries, whatever the number of shades.
bool IsGrayTable(const std::vector<RGBQUAD>& Table)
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
        Canvas.DrawImage(Left(), Top(), *image, Clip);
}

String TImage::AccessibleDescription() const
{
    const auto* bitmap = dynamic_cast<const TBitmap*>(FPicture->Graphic());
    const TDeviceIndependentImage* image =
        bitmap != nullptr && !bitmap->Empty() ? bitmap->DeviceIndependentImage() : nullptr;
    return image != nullptr ? DescribeImage(*image) : "Empty picture";
}
