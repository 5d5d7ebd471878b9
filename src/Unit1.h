#pragma once

#include "Classes.hpp"
#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "StdCtrls.hpp"

class TForm1 : public TForm
{
public: // published: filled in by name from the stored form description
    TButton* Button1 = nullptr;
    TImage* Image_temp = nullptr;
    TImage* Image1 = nullptr;
    void Button1Click(TObject* Sender);

public:
    explicit TForm1(TComponent* AOwner);
    const TClassInfo& ClassInfo() const override;
};

extern TForm1* Form1;
