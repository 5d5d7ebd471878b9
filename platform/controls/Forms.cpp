#include "Forms.hpp"

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner), FFont(std::make_unique<TFont>()) {}

TForm::~TForm() = default;

TScreen* Screen = nullptr;

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() = default;

int TScreen::PixelsPerInch() const
{
    return 96;
}

int TScreen::TextHeight(const TFont& /*Font*/, const String& /*Text*/) const
{
    return 13;
}
