/*
 * Keeps a button's caption and bounds itself and mirrors them into a native button that exists
 * only between CreateHandle and DestroyHandle. Setters store first and forward only when the
 * native button exists; CreateHandle replays the stored state.
 */
#include "StdCtrls.hpp"

#include "Forms.hpp"

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {}

TButton::~TButton()
{
    DestroyHandle();
}

void TButton::SetCaption(const String& Value)
{
    FCaption = Value;
    if (FNative)
        FNative->SetCaption(FCaption);
}

void TButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    StoreBounds(ALeft, ATop, AWidth, AHeight);
    if (FNative)
        FNative->SetBounds(BoundsRect());
}

void TButton::Click()
{
    if (OnClick)
        OnClick(this);
}

void TButton::CreateHandle()
{
    TNativeForm* container = Parent() != nullptr ? Parent()->NativeContainer() : nullptr;
    // A second call keeps the existing native button, and without a parent window nothing is
    // created.
    if (FNative || container == nullptr)
        return;
    auto native = LayerRequest([&] { return container->CreateButton(*this); });
    native->SetBounds(BoundsRect());
    native->SetCaption(FCaption);
    if (const TFont* font = Parent()->ControlsFont())
        native->SetFont(NativeFontOf(*font));
    // Handed over last: if a call above throws, the local destroys the half-configured button and
    // FNative stays null.
    FNative = std::move(native);
}

void TButton::DestroyHandle() noexcept
{
    FNative.reset();
}

void TButton::SetFocus()
{
    if (FNative)
        FNative->SetFocus();
}

void TButton::FontChanged()
{
    if (const TFont* font = Parent() != nullptr ? Parent()->ControlsFont() : nullptr;
        FNative && font)
        FNative->SetFont(NativeFontOf(*font));
}

void TButton::NativeClicked() noexcept
{
    try {
        Click();
    } catch (...) {
        HandleEventException(this);
    }
}
