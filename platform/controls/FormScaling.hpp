#pragma once

#include "NativeDriver.hpp"

#include <functional>

class TForm;
class TFont;

// A control's rectangle on its parent.
using TControlBounds = TNativeRect;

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
