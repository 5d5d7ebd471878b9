#include "Forms.hpp"

void TForm::AfterConstruction() {}
