#pragma once

#include "Controls.hpp"

class TButton : public TWinControl
{
public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;

    const String& Caption() const noexcept { return FCaption; }
    void SetCaption(const String& Value) { FCaption = Value; }
    int TabOrder() const noexcept { return FTabOrder; }
    void SetTabOrder(int Value) { FTabOrder = Value; }

    // Runs OnClick with this button as the sender, as a mouse click or key press does.
    virtual void Click();

    TNotifyEvent OnClick;

private:
    String FCaption;
    int FTabOrder = 0;
};
