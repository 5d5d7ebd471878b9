/*
 * Hands the layer's images, title and errors to window-system code in standard types. The two
 * image functions check sizes first, then return views of the caller's storage without copying
 * pixels; the others ask the application object or throw.
 */
#include "LayerBridge.hpp"

#include "BitmapFileLayout.hpp"
#include "Controls.hpp"
#include "Forms.hpp"
#include "Icon.hpp"
#include "Module.hpp"
#include "SysUtils.hpp"

#include <algorithm>

namespace {

[[noreturn]] void InvalidBitmap()
{
    throw EInvalidGraphic(String(Messages::SInvalidBitmap));
}

} // namespace

TDibPixels DibPixelsOf(const TDeviceIndependentImage& Image, std::span<std::uint8_t, 256 * 4> Table)
{
    const BITMAPINFOHEADER& header = Image.Header;
    // Both sides must be positive before the stride is computed and divided by. This also refuses
    // the negative height of a top-down bitmap.
    if (header.biWidth <= 0 || header.biWidth > MaxBitmapSide || header.biHeight <= 0 ||
        header.biHeight > MaxBitmapSide)
        InvalidBitmap();
    if (header.biBitCount != 8 && header.biBitCount != 24 && header.biBitCount != 32)
        InvalidBitmap();
    const std::size_t stride = RowStride(header.biWidth, header.biBitCount);
    const auto rows = static_cast<std::size_t>(header.biHeight);
    // Dividing avoids an overflowing product. Width 5 at 24 bits pads 15 bytes to 16, so 3 rows
    // need 48; 47 bytes hold only 2 and are refused.
    if (Image.Bits.size() / stride < rows)
        InvalidBitmap();

    TDibPixels pixels;
    pixels.Width = header.biWidth;
    pixels.Height = header.biHeight;
    pixels.BitCount = header.biBitCount;
    pixels.Bits = std::span<const std::uint8_t>(Image.Bits.data(), stride * rows);
    if (header.biBitCount == 8) {
        // Clears what the caller's buffer held, including each fourth byte, which the loop never
        // writes.
        std::fill(Table.begin(), Table.end(), std::uint8_t{0});
        // Colours past 256 are dropped, keeping writes inside the table.
        const std::size_t defined = std::min<std::size_t>(Image.ColorTable.size(), 256);
        for (std::size_t i = 0; i < defined; ++i) {
            const RGBQUAD& entry = Image.ColorTable[i];
            Table[i * 4 + 0] = entry.rgbBlue;
            Table[i * 4 + 1] = entry.rgbGreen;
            Table[i * 4 + 2] = entry.rgbRed;
        }
        pixels.ColorTable = Table;
    }
    return pixels;
}

std::span<const std::uint8_t> IconRgbaOf(const TIconImage& Icon)
{
    // IconSide is declared separately, so changing one side alone stops the build.
    static_assert(TIconImage::Side == IconSide);
    if (Icon.Rgba.size() != std::size_t{IconSide} * IconSide * 4)
        InvalidBitmap();
    return Icon.Rgba;
}

std::string ApplicationTitle()
{
    if (Application != nullptr)
        return Application->Title();
    return TitleFromFileName(ExecutableFileName());
}

void RaiseOSError(long long Code, const std::string& SystemText)
{
    throw EOSError(Format(Messages::SOSError, {Code, SystemText}));
}

void ReportEventException() noexcept
{
    // Being noexcept, this ends the program if reporting itself throws.
    HandleEventException(nullptr);
}

void RaiseOutOfResources()
{
    throw EOutOfResources(String(Messages::SOutOfResources));
}
