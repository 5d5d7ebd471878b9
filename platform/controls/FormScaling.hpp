#pragma once

#include <functional>

class TForm;
class TFont;

struct TControlBounds
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    friend bool operator==(const TControlBounds&, const TControlBounds&) = default;
};

// The stored font height at the screen's density.
int ScaleFontHeight(int StoredHeight, int ScreenPixelsPerInch, int StoredPixelsPerInch);

// A control's rectangle when the form's "0" measures TextHeight instead of StoredTextHeight:
// edges are scaled, so neighbouring controls stay flush.
TControlBounds ScaleControlBounds(const TControlBounds& Bounds, int TextHeight,
                                  int StoredTextHeight);

// Scales a freshly read form once: its font to the screen's density when the description set
// the font, then every control by the measured height of "0". The form's own rectangle stays.
void ScaleFormAtLoad(TForm& Form, int ScreenPixelsPerInch,
                     const std::function<int(const TFont&)>& MeasureZeroHeight);
