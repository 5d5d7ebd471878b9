#pragma once

#include "Classes.hpp"
#include "Graphics.hpp"
#include "NativeDriver.hpp"

#include <cstddef>
#include <vector>

class TWinControl;

// A rectangle on its parent, in the parent's client coordinates. A control without a window of
// its own is painted by its parent, in the order the parent received its controls.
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
    TNativeRect BoundsRect() const noexcept { return {FLeft, FTop, FWidth, FHeight}; }

    TWinControl* Parent() const noexcept { return FParent; }
    void SetParent(TWinControl* Value);

    // Schedules a repaint of the control's rectangle.
    virtual void Invalidate();
    // Invalidates, then has the window paint before returning.
    virtual void Repaint();

    // Draws a windowless control; Clip is the part of its rectangle being painted, in the
    // parent's client coordinates. Windowed controls draw themselves and ignore this.
    virtual void Paint(TNativeCanvas& Canvas, const TNativeRect& Clip);
    // What the control shows, in words, for assistive technology; empty when it has nothing
    // to say beyond its name.
    virtual String AccessibleDescription() const;

protected:
    // Takes the new bounds without telling anyone; for the window reporting where it went.
    void StoreBounds(int ALeft, int ATop, int AWidth, int AHeight) noexcept;

private:
    friend class TWinControl;

    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    TWinControl* FParent = nullptr;
};

// A control with a native window of its own, created when its form goes on screen.
class TWinControl : public TControl
{
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    int ControlCount() const noexcept { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(static_cast<std::size_t>(Index)); }

    // Position in the keyboard order; -1 for a control the keyboard never stops at.
    virtual int TabOrder() const noexcept { return -1; }

    virtual bool HandleAllocated() const noexcept;
    // Creates the native window (and those of the windowed controls inside) when the window
    // system is there to create it in; does nothing when it already exists.
    virtual void CreateHandle();
    // Destroys the native windows inside first, then this one.
    virtual void DestroyHandle() noexcept;
    virtual void SetFocus();
    // The parent's font changed: a control drawn by the window system takes it again.
    virtual void FontChanged() {}

    // The client area's repaint requests, for the windowless controls inside.
    virtual void InvalidateRect(const TNativeRect& Rect);
    virtual void RepaintRect(const TNativeRect& Rect);
    // A windowless control inside shows something else now.
    virtual void AccessibleDescriptionChanged(const TControl& Control);
    // The native window windowed controls inside are created in; null when there is none.
    virtual TNativeForm* NativeContainer() const noexcept;
    // The font the controls inside use: their form's, as stored forms expect.
    virtual const TFont* ControlsFont() const noexcept;

private:
    friend class TControl;

    void InsertControl(TControl* Control);
    void RemoveControl(TControl* Control) noexcept;

    std::vector<TControl*> FControls;
};

TNativeColor ColorToNative(TColor Color);
TNativeFont NativeFontOf(const TFont& Font);

namespace Diagnostics {
// Controls alive in the process: the measure of a component leak.
std::size_t LiveControlCount() noexcept;
} // namespace Diagnostics
