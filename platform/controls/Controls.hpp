#pragma once

#include "Classes.hpp"

class TWinControl;

// A rectangle on its parent, in the parent's client coordinates.
class TControl : public TComponent
{
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    int Left() const noexcept { return FLeft; }
    int Top() const noexcept { return FTop; }
    int Width() const noexcept { return FWidth; }
    int Height() const noexcept { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    TWinControl* Parent() const noexcept { return FParent; }
    void SetParent(TWinControl* Value);

    // Schedules a repaint of the control's rectangle.
    virtual void Invalidate();
    // Invalidates, then has the window paint before returning.
    virtual void Repaint();

private:
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    TWinControl* FParent = nullptr;
};

class TWinControl : public TControl
{
public:
    using TControl::TControl;
};
