#include "DeviceIndependentImage.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

// The image rule on its own: every image the layer holds was made by the one factory, so these
// rows are the whole list of what it refuses. The sizes are chosen so that the same rows hold
// whatever the width of std::size_t: where a product of the sides and the depth passes 2^32, a
// 32-bit computation would wrap, and the bytes given are what that wrapped product would ask for.

namespace {

constexpr std::uint64_t FourGiB = std::uint64_t{1} << 32;

struct RefusedImageRow
{
    const char* Name;
    std::int32_t Width;
    std::int32_t Height;
    std::uint16_t BitCount;
    // The pixel bytes handed to the factory.
    std::uint64_t BitsGiven;
    std::size_t ColorTableEntries = 0;
    // False where only the bytes or the colour table are at fault, not the shape.
    bool ShapeRefused = true;

    friend void PrintTo(const RefusedImageRow& Image, std::ostream* Out) { *Out << Image.Name; }
};

// What rows of this shape need, taken modulo 2^32 as a 32-bit std::size_t would take it.
std::uint64_t WrappedAt32Bits(std::uint64_t Width, std::uint64_t Height, std::uint64_t BitCount)
{
    const std::uint64_t stride = ((Width * BitCount) % FourGiB + 31) / 32 * 4;
    return stride * Height % FourGiB;
}

const RefusedImageRow RefusedImages[] = {
    {"NegativeWidth", -1, 3, 24, 0},
    {"NegativeHeight", 5, -1, 24, 0},
    // Beside a zero side a negative one asks for no bytes at all: only its sign refuses it.
    {"NegativeWidthNoRows", -1, 0, 8, 0},
    {"NegativeHeightNoColumns", 0, -1, 8, 0},
    {"WiderThanTheLargestSide", MaxBitmapSide + 1, 1, 8, MaxBitmapSide + 4},
    {"TallerThanTheLargestSide", 1, MaxBitmapSide + 1, 8, 4 * (MaxBitmapSide + 1)},
    {"OneBitDepth", 32, 1, 1, 4},
    {"FourBitDepth", 8, 1, 4, 4},
    {"SixteenBitDepth", 2, 1, 16, 4},
    {"ZeroDepth", 1, 1, 0, 4},
    {"PixelArrayOneRowOverTheLimit", 16384, 4097, 32, 0},
    // Rows of 33,284 bytes, 8,065 of them: 2^28 + 4, the least a pixel array can be over it.
    {"PixelArrayOneWordOverTheLimit", 8321, 8065, 32, 0},
    {"LargestSidesAt24Bits", MaxBitmapSide, MaxBitmapSide, 24, 0},
    // 32768 x 32768 x 32 bits is exactly 2^32 bytes: 0 at 32 bits.
    {"PixelArrayOfExactly4GiB", MaxBitmapSide, MaxBitmapSide, 32,
     WrappedAt32Bits(MaxBitmapSide, MaxBitmapSide, 32)},
    {"PixelArrayOf4GiBAndOneRow", 65537, 16384, 32, WrappedAt32Bits(65537, 16384, 32)},
    {"PixelArrayOf4GiBHalfTall", 65536, 16384, 32, WrappedAt32Bits(65536, 16384, 32)},
    {"PixelArrayOf4GiBAnd4Bytes", 1, 1073741825, 32, WrappedAt32Bits(1, 1073741825, 32)},
    // Width times depth alone passes 2^32: the stride itself would wrap to 4 bytes.
    {"StrideOf4GiB", 134217729, 1, 32, WrappedAt32Bits(134217729, 1, 32)},
    {"FewerBytesThanTheRows", 5, 3, 24, 47, 0, false},
    {"NoBytesForOneRow", 1, 1, 8, 0, 0, false},
    {"MoreColoursThanEightBitsIndex", 4, 1, 8, 4, 257, false},
    {"ColourTableAt24Bits", 4, 1, 24, 12, 1, false},
};

class RefusedImage : public testing::TestWithParam<RefusedImageRow>
{
};

} // namespace

TEST_P(RefusedImage, IsNotValid)
{
    const RefusedImageRow& row = GetParam();
    // Every wrapped request is small enough to hand over at either width.
    ASSERT_LE(row.BitsGiven, std::uint64_t{1} << 20);
    if (row.ShapeRefused) {
        try {
            const std::size_t size = PixelArraySize(row.Width, row.Height, row.BitCount);
            ADD_FAILURE() << "PixelArraySize gave " << size;
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), "Bitmap image is not valid");
        }
    }
    try {
        const auto image = TDeviceIndependentImage::Create(
            row.Width, row.Height, row.BitCount,
            TLayerVector<std::uint8_t>(static_cast<std::size_t>(row.BitsGiven)),
            TLayerVector<RGBQUAD>(row.ColorTableEntries));
        ADD_FAILURE() << "an image of " << image.Rows().size() << " row bytes was made";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Bitmap image is not valid");
    }
}

INSTANTIATE_TEST_SUITE_P(ImageRule, RefusedImage, testing::ValuesIn(RefusedImages),
                         [](const testing::TestParamInfo<RefusedImageRow>& Info) {
                             return std::string(Info.param.Name);
                         });

TEST(ImageRule, PixelArraySizeIsTheRowsPaddedToWholeWords)
{
    struct Row
    {
        std::int32_t Width;
        std::int32_t Height;
        std::uint16_t BitCount;
        std::size_t Bytes;
    };
    const Row rows[] = {
        {0, 0, 32, 0},
        {0, 7, 8, 0},
        {1, 1, 8, 4},
        {5, 3, 24, 48},
        {100, 100, 24, 30000},
        {3, 2, 32, 24},
        {MaxBitmapSide, 1, 8, 32768},
        {1, MaxBitmapSide, 8, 4 * 32768},
        // The largest pixel array there is, at the limit exactly.
        {MaxBitmapSide, 2048, 32, std::size_t{1} << 28},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.Width) + " x " + std::to_string(row.Height) + " x " +
                     std::to_string(row.BitCount));
        EXPECT_EQ(PixelArraySize(row.Width, row.Height, row.BitCount), row.Bytes);
    }
}

TEST(ImageRule, RowsAreExactlyTheRowsWhateverFollowsThem)
{
    // 5 pixels of 24 bits: 15 bytes and one of padding per row; two bytes run on after the rows.
    TLayerVector<std::uint8_t> bits(16 * 3 + 2);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<std::uint8_t>(i);
    auto image = TDeviceIndependentImage::Create(5, 3, 24, std::move(bits));

    EXPECT_EQ(image.Width(), 5);
    EXPECT_EQ(image.Height(), 3);
    EXPECT_EQ(image.BitCount(), 24);
    EXPECT_EQ(image.Stride(), 16u);
    ASSERT_EQ(image.Rows().size(), 48u);
    EXPECT_EQ(image.StoredRow(2), image.Rows().data() + 32);
    EXPECT_EQ(image.StoredRow(2)[0], 32);
    EXPECT_EQ(image.Rows().back(), 47);
}

TEST(ImageRule, BlankImageIsZeroFilledWithoutAColourTable)
{
    const auto image = TDeviceIndependentImage::Blank(3, 2, 8);
    EXPECT_EQ(image.Stride(), 4u);
    EXPECT_EQ(image.Rows().size(), 8u);
    for (std::uint8_t byte : image.Rows())
        EXPECT_EQ(byte, 0);
    EXPECT_TRUE(image.ColorTable().empty());

    const auto empty = TDeviceIndependentImage::Blank(0, 0, 32);
    EXPECT_TRUE(empty.Rows().empty());
}
