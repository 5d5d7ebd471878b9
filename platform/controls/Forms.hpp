#pragma once

#include "Controls.hpp"

class TForm : public TWinControl
{
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
};
