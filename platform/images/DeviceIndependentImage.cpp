/*
 * Builds images and enforces the limits on their shape. Blank goes through Create, and Create has
 * PixelArraySize judge the sides, depth and total size before it stores anything. SetColorTable
 * applies its own limit, both during creation and when called later.
 */
#include "DeviceIndependentImage.hpp"

void InvalidBitmap()
{
    throw EInvalidGraphic(String(Messages::SInvalidBitmap));
}

namespace {

// The depths the drivers draw.
bool IsSupportedDepth(std::uint16_t BitCount)
{
    return BitCount == 8 || BitCount == 24 || BitCount == 32;
}

} // namespace

std::size_t PixelArraySize(std::int32_t Width, std::int32_t Height, std::uint16_t BitCount)
{
    if (Width < 0 || Width > MaxBitmapSide || Height < 0 || Height > MaxBitmapSide ||
        !IsSupportedDepth(BitCount))
        InvalidBitmap();
    // Both sides can be within bounds and the total still too large: 32768 x 32768 at 8 bits needs
    // 2^30 bytes, above the cap of 2^28.
    const std::uint64_t bytes = RowStride(Width, BitCount) * static_cast<std::uint64_t>(Height);
    if (bytes > MaxPixelArrayBytes)
        InvalidBitmap();
    return static_cast<std::size_t>(bytes);
}

TDeviceIndependentImage TDeviceIndependentImage::Create(std::int32_t Width, std::int32_t Height,
                                                        std::uint16_t BitCount,
                                                        TLayerVector<std::uint8_t> Bits,
                                                        TLayerVector<RGBQUAD> ColorTable)
{
    if (Bits.size() < PixelArraySize(Width, Height, BitCount))
        InvalidBitmap();
    TDeviceIndependentImage image;
    image.FWidth = Width;
    image.FHeight = Height;
    image.FBitCount = BitCount;
    image.FStride = static_cast<std::size_t>(RowStride(Width, BitCount));
    image.FBits = std::move(Bits);
    // The depth must be stored before this call, since SetColorTable measures the table against
    // FBitCount.
    image.SetColorTable(std::move(ColorTable));
    return image;
}

TDeviceIndependentImage TDeviceIndependentImage::Blank(std::int32_t Width, std::int32_t Height,
                                                       std::uint16_t BitCount)
{
    const std::size_t bytes = PixelArraySize(Width, Height, BitCount);
    TLayerVector<std::uint8_t> bits;
    bits.assign(bytes, 0);
    return Create(Width, Height, BitCount, std::move(bits));
}

void TDeviceIndependentImage::SetColorTable(TLayerVector<RGBQUAD> Table)
{
    // The check comes before the move, so a refused table leaves the present one untouched.
    if (Table.size() > ColorTableCapacity(FBitCount))
        InvalidBitmap();
    FColorTable = std::move(Table);
}
