/*
 * Scales the stored height to the screen's density before measuring, so both printed numbers
 * belong to the same screen.
 */
#include "FontProbe.hpp"

#include "FormScaling.hpp"
#include "Forms.hpp"
#include "Graphics.hpp"
#include "Win32Driver.hpp"

#include <cstdio>

int MeasureZeroHeight(const std::string& Face, int StoredHeight, int StoredPixelsPerInch)
{
    // Declared first, so it is destroyed after the screen.
    const TWin32Session windowSystem;
    const TScreen screen(nullptr);
    TFont font;
    font.Name = Face;
    font.Height = ScaleFontHeight(StoredHeight, screen.PixelsPerInch(), StoredPixelsPerInch);
    std::printf("%d %d\n", screen.PixelsPerInch(), screen.TextHeight(font, "0"));
    return 0;
}
