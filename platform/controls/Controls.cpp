/*
 * Keeps the tree of controls linked in both directions and turns changes of place or parent into
 * repaint requests. SetBounds and SetParent call Invalidate, which hands the control's rectangle
 * to its parent's InvalidateRect; the base window control drops it there, while a form passes it
 * to its native window. Neither link owns the other end, so whichever side is destroyed first
 * clears the pointer the other holds. The functions near the end convert colours and fonts into
 * the plain values a driver takes.
 */
#include "Controls.hpp"

#include <algorithm>

namespace {
std::size_t liveControls = 0;
} // namespace

TControl::TControl(TComponent* AOwner) : TComponent(AOwner)
{
    ++liveControls;
}

TControl::~TControl()
{
    // The derived parts are gone by now, so the cast in SetParent yields null and destroys no
    // window. What is left is to invalidate the spot and leave the parent's list.
    SetParent(nullptr);
    --liveControls;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    // This call covers the rectangle being left and the one after StoreBounds the rectangle
    // entered, as each reads the bounds current at that moment.
    Invalidate();
    StoreBounds(ALeft, ATop, AWidth, AHeight);
    Invalidate();
}

void TControl::StoreBounds(int ALeft, int ATop, int AWidth, int AHeight) noexcept
{
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
}

void TControl::SetParent(TWinControl* Value)
{
    if (Value == FParent)
        return;
    if (FParent != nullptr) {
        // Has to run while FParent is still set, because the request travels through it.
        Invalidate();
        if (auto* windowed = dynamic_cast<TWinControl*>(this))
            windowed->DestroyHandle();
        FParent->RemoveControl(this);
        FParent = nullptr;
    }
    if (Value != nullptr) {
        // Comes before FParent is set: if the list cannot grow and throws, the control is left
        // cleanly without a parent.
        Value->InsertControl(this);
        FParent = Value;
        // A form creates its children's windows along with its own, so a child that arrives later
        // gets one here.
        if (auto* windowed = dynamic_cast<TWinControl*>(this);
            windowed != nullptr && Value->HandleAllocated())
            windowed->CreateHandle();
        Invalidate();
    }
}

void TControl::Invalidate()
{
    if (FParent != nullptr)
        FParent->InvalidateRect(BoundsRect());
}

void TControl::Repaint()
{
    if (FParent != nullptr)
        FParent->RepaintRect(BoundsRect());
}

void TControl::Paint(TNativeCanvas& /*Canvas*/, const TNativeRect& /*Clip*/) {}

String TControl::AccessibleDescription() const
{
    return {};
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
    // Controls owned elsewhere may outlive their parent; they are left without one.
    for (TControl* control : FControls) {
        if (auto* windowed = dynamic_cast<TWinControl*>(control))
            windowed->DestroyHandle();
        // Cleared directly, since SetParent(nullptr) would erase from FControls while this loop
        // walks it.
        control->FParent = nullptr;
    }
    FControls.clear();
}

bool TWinControl::HandleAllocated() const noexcept
{
    return false;
}

void TWinControl::CreateHandle() {}

void TWinControl::DestroyHandle() noexcept
{
    for (TControl* control : FControls)
        if (auto* windowed = dynamic_cast<TWinControl*>(control))
            windowed->DestroyHandle();
}

void TWinControl::SetFocus() {}

void TWinControl::InvalidateRect(const TNativeRect& /*Rect*/) {}

void TWinControl::RepaintRect(const TNativeRect& /*Rect*/) {}

void TWinControl::AccessibleDescriptionChanged(const TControl& /*Control*/) {}

TNativeForm* TWinControl::NativeContainer() const noexcept
{
    return nullptr;
}

const TFont* TWinControl::ControlsFont() const noexcept
{
    // Climbs until an ancestor overrides this, as a form does; null when the chain ends without
    // one.
    return Parent() != nullptr ? Parent()->ControlsFont() : nullptr;
}

void TWinControl::InsertControl(TControl* Control)
{
    FControls.push_back(Control);
}

void TWinControl::RemoveControl(TControl* Control) noexcept
{
    std::erase(FControls, Control);
}

TNativeColor ColorToNative(TColor Color)
{
    if ((Color & clSystemColor) != 0) {
        const int index = SystemColorIndex(Color);
        if (TNativeDriver* driver = NativeDriver())
            return driver->SystemColor(index);
        // Without a window system only the colours stored forms name need an answer.
        if (index == SystemColorBtnFace)
            return {0xF0, 0xF0, 0xF0};
        if (index == SystemColorWindow)
            return {0xFF, 0xFF, 0xFF};
        return {0, 0, 0};
    }
    // Red is the lowest byte: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    const auto rgb = static_cast<std::uint32_t>(Color);
    return {static_cast<BYTE>(rgb & 0xFF), static_cast<BYTE>((rgb >> 8) & 0xFF),
            static_cast<BYTE>((rgb >> 16) & 0xFF)};
}

TNativeFont NativeFontOf(const TFont& Font)
{
    const auto has = [&](TFontStyle Style) {
        // The enumerator's value is a bit position, so a style numbered 2 tests mask 4.
        return (Font.Style & (1u << static_cast<unsigned>(Style))) != 0;
    };
    TNativeFont native;
    native.Name = Font.Name;
    native.Height = Font.Height;
    native.Bold = has(TFontStyle::fsBold);
    native.Italic = has(TFontStyle::fsItalic);
    native.Underline = has(TFontStyle::fsUnderline);
    native.StrikeOut = has(TFontStyle::fsStrikeOut);
    return native;
}

std::size_t Diagnostics::LiveControlCount() noexcept
{
    return liveControls;
}
