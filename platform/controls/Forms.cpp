#include "Forms.hpp"

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner), FFont(std::make_unique<TFont>()) {}

TForm::~TForm() = default;
