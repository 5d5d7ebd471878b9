#pragma once

#include <string>

// Prints "PixelsPerInch TextHeight": the screen's density and the height of "0" in the font Face
// at StoredHeight for StoredPixelsPerInch, scaled to the screen and measured as the layer does
// when it loads a form. Returns the exit code.
int MeasureZeroHeight(const std::string& Face, int StoredHeight, int StoredPixelsPerInch);
