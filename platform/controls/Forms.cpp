#include "Forms.hpp"

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {}

TForm::~TForm() = default;
