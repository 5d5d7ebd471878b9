#include "FormScaling.hpp"

#include "Forms.hpp"
#include "Windows.hpp"

#include <cstdint>

int ScaleFontHeight(int StoredHeight, int ScreenPixelsPerInch, int StoredPixelsPerInch)
{
    return MulDiv(StoredHeight, ScreenPixelsPerInch, StoredPixelsPerInch);
}

namespace {

// Stored bounds are any 32-bit values, so a far edge, or a size between scaled edges, may not fit
// in an int. Such a form is nonsense either way; the edge arithmetic wraps around in 32 bits
// instead of overflowing, which leaves every result that fits exactly as it was.
int WrappingAdd(int A, int B)
{
    return static_cast<int>(static_cast<std::uint32_t>(A) + static_cast<std::uint32_t>(B));
}

int WrappingSubtract(int A, int B)
{
    return static_cast<int>(static_cast<std::uint32_t>(A) - static_cast<std::uint32_t>(B));
}

} // namespace

TControlBounds ScaleControlBounds(const TControlBounds& Bounds, int TextHeight,
                                  int StoredTextHeight)
{
    TControlBounds scaled;
    scaled.Left = MulDiv(Bounds.Left, TextHeight, StoredTextHeight);
    scaled.Top = MulDiv(Bounds.Top, TextHeight, StoredTextHeight);
    scaled.Width = WrappingSubtract(
        MulDiv(WrappingAdd(Bounds.Left, Bounds.Width), TextHeight, StoredTextHeight), scaled.Left);
    scaled.Height = WrappingSubtract(
        MulDiv(WrappingAdd(Bounds.Top, Bounds.Height), TextHeight, StoredTextHeight), scaled.Top);
    return scaled;
}

void ScaleFormAtLoad(TForm& Form, int ScreenPixelsPerInch,
                     const std::function<int(const TFont&)>& MeasureZeroHeight)
{
    TFont& font = *Form.Font();
    if (font.Stored && ScreenPixelsPerInch != Form.PixelsPerInch())
        font.Height = ScaleFontHeight(font.Height, ScreenPixelsPerInch, Form.PixelsPerInch());

    const int textHeight = MeasureZeroHeight(font);
    if (textHeight == Form.TextHeight() || textHeight <= 0)
        return;
    for (int i = 0; i < Form.ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(Form.Components(i));
        if (control == nullptr)
            continue;
        const TControlBounds scaled = ScaleControlBounds(
            {control->Left(), control->Top(), control->Width(), control->Height()}, textHeight,
            Form.TextHeight());
        control->SetBounds(scaled.Left, scaled.Top, scaled.Width, scaled.Height);
    }
    Form.SetTextHeight(textHeight);
}
