#include "ExtCtrls.hpp"

TImage::TImage(TComponent* AOwner) : TControl(AOwner), FPicture(std::make_unique<TPicture>())
{
    FPicture->OnChange = [this](TObject*) { Invalidate(); };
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
