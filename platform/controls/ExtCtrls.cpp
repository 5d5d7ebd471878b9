#include "ExtCtrls.hpp"

TImage::TImage(TComponent* AOwner) : TControl(AOwner), FPicture(std::make_unique<TPicture>())
{
    FPicture->OnChange = [this](TObject*) { Invalidate(); };
}

TImage::~TImage() = default;
