#pragma once

#include "DeviceIndependentImage.hpp"
#include "Windows.hpp"

#include <cstddef>
#include <memory>

// The pixels, colour table and palette that bitmaps share. A palette handle held here belongs to
// the image and is deleted with it or when another replaces it.
class TBitmapImage
{
public:
    explicit TBitmapImage(TDeviceIndependentImage Dib, TPaletteGuard Palette = nullptr);
    TBitmapImage(const TBitmapImage&) = delete;
    TBitmapImage& operator=(const TBitmapImage&) = delete;
    ~TBitmapImage();

    // Dib becomes the image's own, with Palette (which it deletes when it fails).
    static std::shared_ptr<TBitmapImage> Share(TDeviceIndependentImage Dib,
                                               TPaletteGuard Palette = nullptr);
    // An independent copy, palette included, for copy on write.
    std::shared_ptr<TBitmapImage> Clone() const;

    TDeviceIndependentImage Dib;

    int Width() const noexcept { return Dib.Width(); }
    int Height() const noexcept { return Dib.Height(); }

    HPALETTE Palette() const noexcept { return FPalette.get(); }
    // The image owns Value from here on; the palette it held before is deleted.
    void SetPalette(TPaletteGuard Value) noexcept { FPalette = std::move(Value); }

private:
    TPaletteGuard FPalette;
};

// A new handle with the same entries; "Out of system resources" when the source cannot be read.
HPALETTE CopyPalette(HPALETTE Palette);

namespace Diagnostics {
// Images alive in the process: the measure of an image leak.
std::size_t LiveBitmapImageCount();
} // namespace Diagnostics
