#pragma once

#include "Classes.hpp"
#include "NativeDriver.hpp"

#include <functional>
#include <utility>
#include <vector>

class TFont;
class TControl;

// A control's rectangle on its parent.
using TControlBounds = TNativeRect;

// The stored font height at the screen's density.
int ScaleFontHeight(int StoredHeight, int ScreenPixelsPerInch, int StoredPixelsPerInch);

// A control's rectangle when the form's "0" measures TextHeight instead of StoredTextHeight:
// edges are scaled, so neighbouring controls stay flush.
TControlBounds ScaleControlBounds(const TControlBounds& Bounds, int TextHeight,
                                  int StoredTextHeight);

// The height of "0" in a font, as the form's canvas measures it.
using TMeasureZeroHeight = std::function<int(const TFont&)>;

// A form as its description left it, before any scaling: every density is scaled from this,
// never from an earlier scaling, so that going there and back gives the same layout.
struct TFormDesign
{
    bool FontStored = false;
    int FontHeight = 0;
    String FontName;
    unsigned FontStyle = 0;
    unsigned char FontCharset = 0;
    int PixelsPerInch = 0;
    int TextHeight = 0;
    TNativeSize Frame;
    std::vector<std::pair<TControl*, TControlBounds>> Controls;
};

// The form at one density.
struct TFormLayout
{
    int FontHeight = 0;
    int TextHeight = 0;
    std::vector<TControlBounds> Bounds; // in the order of TFormDesign::Controls
    // The client area the controls need: their far edges plus their margins on the near sides,
    // mirrored. The window grows to it where its stored size is too small, and only then.
    TNativeSize ClientAtLeast;
};

// The stored font at the density, then every control by the height of "0" measured in it.
TFormLayout FormLayoutAt(const TFormDesign& Design, int ScreenPixelsPerInch,
                         const TMeasureZeroHeight& MeasureZeroHeight);
