#pragma once

#include "Controls.hpp"

#include <memory>

// A push button: a native button inside its form's window, in the form's font.
class TButton : public TWinControl, private TNativeButtonEvents
{
public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;

    const String& Caption() const noexcept { return FCaption; }
    void SetCaption(const String& Value);
    int TabOrder() const noexcept override { return FTabOrder; }
    void SetTabOrder(int Value) { FTabOrder = Value; }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // Runs OnClick with this button as the sender, as a mouse click or key press does.
    virtual void Click();

    TNotifyEvent OnClick;

    bool HandleAllocated() const noexcept override { return FNative != nullptr; }
    void CreateHandle() override;
    void DestroyHandle() noexcept override;
    void SetFocus() override;
    void FontChanged() override;

private:
    void NativeClicked() noexcept override;

    String FCaption;
    int FTabOrder = 0;
    std::unique_ptr<TNativeButton> FNative;
};
