/*
 * Implements a bitmap as a counted reference to an image that several bitmaps may hold. Assign
 * copies only the reference; SetPalette and ScanLine, which work on the image in place, first
 * clone it when it is shared. Shape changes and loads install a new image instead, so the other
 * holders keep the old one. A bitmap without an image reads as 0 by 0 in pfDevice format.
 * Changed() follows each replacement, but pixels written through ScanLine send no notice.
 */
#include "BitmapFileReader.hpp"
#include "BitmapFileWriter.hpp"
#include "BitmapImage.hpp"
#include "Graphics.hpp"
#include "LittleEndian.hpp"
#include "Streams.hpp"

#include <array>

namespace {

// The bitmap a new, shapeless bitmap grows into: a device-dependent image on a true-colour
// screen.
constexpr WORD DeviceBitCount = 32;

// Formats outside these cases go to InvalidBitmap, pfCustom among them, so not every value that
// PixelFormat returns can be given back to SetPixelFormat.
WORD BitCountOf(TPixelFormat Format)
{
    switch (Format) {
    case pf8bit:
        return 8;
    case pf24bit:
        return 24;
    case pfDevice:
    case pf32bit:
        return 32;
    default:
        InvalidBitmap();
    }
}

} // namespace

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() = default;

bool TBitmap::Empty() const
{
    return FImage == nullptr || FImage->Width() == 0 || FImage->Height() == 0;
}

int TBitmap::Width() const
{
    return FImage ? FImage->Width() : 0;
}

int TBitmap::Height() const
{
    return FImage ? FImage->Height() : 0;
}

TPixelFormat TBitmap::PixelFormat() const
{
    if (!FImage)
        return pfDevice;
    switch (FImage->Dib.BitCount()) {
    case 8:
        return pf8bit;
    case 24:
        return pf24bit;
    case 32:
        return pf32bit;
    default:
        return pfCustom;
    }
}

HPALETTE TBitmap::Palette() const
{
    return FImage ? FImage->Palette() : nullptr;
}

// The new image is finished before it replaces FImage, so an exception on the way leaves the
// bitmap as it was. The palette is copied, not moved, because other bitmaps may still hold the old
// image.
void TBitmap::Rebuild(int NewWidth, int NewHeight, WORD BitCount)
{
    auto image = TBitmapImage::Share(TDeviceIndependentImage::Blank(NewWidth, NewHeight, BitCount));
    if (FImage && FImage->Palette() != nullptr) {
        image->SetPalette(TPaletteGuard(CopyPalette(FImage->Palette())));
        // The colour table is carried over only between images that both have one: going from 8 to
        // 24 bits keeps the palette but drops the table.
        if (BitCount <= 8 && FImage->Dib.BitCount() <= 8)
            image->Dib.SetColorTable(FImage->Dib.ColorTable());
    }
    FImage = std::move(image);
    Changed();
}

void TBitmap::SetWidth(int Value)
{
    // On a bitmap without an image this gives the new width and height 0, so it stays Empty()
    // until SetHeight is called too.
    Rebuild(Value, Height(), FImage ? FImage->Dib.BitCount() : DeviceBitCount);
}

void TBitmap::SetHeight(int Value)
{
    Rebuild(Width(), Value, FImage ? FImage->Dib.BitCount() : DeviceBitCount);
}

void TBitmap::SetPixelFormat(TPixelFormat Value)
{
    Rebuild(Width(), Height(), BitCountOf(Value));
}

void TBitmap::SetPalette(HPALETTE Value)
{
    std::array<PALETTEENTRY, MaxPaletteEntries> entries{};
    // With a null buffer the call only returns the number of entries; 0 means the handle cannot be
    // read.
    const UINT count = GetPaletteEntries(Value, 0, 0, nullptr);
    if (count == 0 || GetPaletteEntries(Value, 0, count, entries.data()) != count)
        throw EOutOfResources(String(Messages::SOutOfResources));
    // The image already owns this handle: taking it over again would delete it, or, from a
    // shared image, leave two images owning one handle.
    if (FImage && Value == FImage->Palette())
        return;

    if (!FImage)
        FImage = TBitmapImage::Share(TDeviceIndependentImage::Blank(0, 0, DeviceBitCount));
    else if (FImage.use_count() > 1)
        FImage = FImage->Clone();

    TDeviceIndependentImage& dib = FImage->Dib;
    TLayerVector<RGBQUAD> table;
    // A 256-entry palette fills 256 table entries at 8 bits, but none at 24 or 32 bits, where the
    // capacity is 0 and only the handle is kept.
    const std::size_t tableSize = std::min<std::size_t>(count, ColorTableCapacity(dib.BitCount()));
    for (std::size_t i = 0; i < tableSize; ++i)
        table.push_back({entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0});
    dib.SetColorTable(std::move(table));

    // Ownership passes here, after the steps above that can throw, so their failure leaves the
    // handle with the caller.
    FImage->SetPalette(TPaletteGuard(Value));
    Changed();
}

BYTE* TBitmap::ScanLine(int Row)
{
    if (!FImage || Row < 0 || Row >= FImage->Height())
        throw EInvalidGraphicOperation(String(Messages::SScanLine));
    if (FImage.use_count() > 1)
        FImage = FImage->Clone();
    // Rows are stored bottom first: with height 10, Row 0 is stored row 9 and Row 9 is stored row
    // 0.
    return FImage->Dib.StoredRow(static_cast<std::size_t>(FImage->Height() - 1 - Row));
}

void TBitmap::Assign(TPersistent* Source)
{
    auto* bitmap = dynamic_cast<TBitmap*>(Source);
    // A null Source also ends up here, since dynamic_cast of null gives null.
    if (bitmap == nullptr) {
        TGraphic::Assign(Source);
        return;
    }
    FImage = bitmap->FImage;
    Changed();
}

void TBitmap::LoadFromStream(TStream& Stream)
{
    // The file is read completely before FImage is replaced, so a failed read keeps the old image.
    FImage = TBitmapImage::Share(ReadBitmapFile(Stream));
    Changed();
}

void TBitmap::SaveToStream(TStream& Stream) const
{
    if (FImage)
        WriteBitmapFile(Stream, FImage->Dib);
}

void TBitmap::ReadData(TStream& Stream)
{
    std::array<BYTE, 4> sizeBytes{};
    Stream.ReadBuffer(sizeBytes.data(), sizeBytes.size());
    const auto size = FromLittleEndian<DWORD>(sizeBytes);
    // A size of zero is the stored form of a bitmap without an image, and no file follows it.
    if (size == 0) {
        FImage.reset();
        Changed();
        return;
    }
    // The file is read from its own bounded copy, so no header inside it can reach past the
    // payload it came in.
    if (static_cast<std::uint64_t>(Stream.Remaining()) < size)
        throw EReadError(String(Messages::SReadError));
    auto file = LayerRequest([size] { return std::vector<std::uint8_t>(size); });
    Stream.ReadBuffer(file.data(), file.size());
    TMemoryStream bounded(std::move(file));
    LoadFromStream(bounded);
}

bool TBitmap::SharesImageWith(const TBitmap& Other) const noexcept
{
    // Two bitmaps without an image do not count as sharing one.
    return FImage != nullptr && FImage == Other.FImage;
}

const TDeviceIndependentImage* TBitmap::DeviceIndependentImage() const noexcept
{
    return FImage ? &FImage->Dib : nullptr;
}
