/*
 * Creates, copies and counts the images that bitmaps share. Share places an image and its
 * reference count in a single allocation from the layer's allocator, and Clone builds on it with a
 * palette handle of its own, so that no handle has two owners.
 */
#include "BitmapImage.hpp"

#include <vector>

namespace {
// Changed only by the constructor and destructor; copying is deleted, so no image escapes the
// count.
std::size_t liveImages = 0;
} // namespace

TBitmapImage::TBitmapImage(TDeviceIndependentImage ImageData, TPaletteGuard ImagePalette)
    : Dib(std::move(ImageData)), FPalette(std::move(ImagePalette))
{
    ++liveImages;
}

TBitmapImage::~TBitmapImage()
{
    --liveImages;
}

std::shared_ptr<TBitmapImage> TBitmapImage::Share(TDeviceIndependentImage Dib,
                                                  TPaletteGuard Palette)
{
    return std::allocate_shared<TBitmapImage>(TLayerAllocator<TBitmapImage>(), std::move(Dib),
                                              std::move(Palette));
}

std::shared_ptr<TBitmapImage> TBitmapImage::Clone() const
{
    TPaletteGuard palette(FPalette != nullptr ? CopyPalette(FPalette.get()) : nullptr);
    return Share(Dib, std::move(palette));
}

HPALETTE CopyPalette(HPALETTE Palette)
{
    LOGPALETTE description;
    description.palVersion = PaletteVersion;
    description.palNumEntries = static_cast<WORD>(GetPaletteEntries(Palette, 0, 0, nullptr));
    HPALETTE copy = nullptr;
    // The order matters: CreatePalette is reached only once the description holds a nonzero count
    // and its entries.
    if (description.palNumEntries == 0 ||
        GetPaletteEntries(Palette, 0, description.palNumEntries, description.palPalEntry) == 0 ||
        (copy = CreatePalette(&description)) == nullptr)
        throw EOutOfResources(String(Messages::SOutOfResources));
    return copy;
}

std::size_t Diagnostics::LiveBitmapImageCount()
{
    return liveImages;
}
