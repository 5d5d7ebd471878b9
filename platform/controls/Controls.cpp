#include "Controls.hpp"

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() = default;

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
}

void TControl::SetParent(TWinControl* Value)
{
    FParent = Value;
}

void TControl::Invalidate() {}

void TControl::Repaint()
{
    Invalidate();
}
