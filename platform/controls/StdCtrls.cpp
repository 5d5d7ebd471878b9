#include "StdCtrls.hpp"

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {}

TButton::~TButton() = default;

void TButton::Click()
{
    if (OnClick)
        OnClick(this);
}
