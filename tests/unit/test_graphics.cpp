/*
 * Exercises palette handles, bitmaps and pictures, above all who owns what and for how long.
 * Bitmaps share one image after Assign until one of them writes a row, and an image keeps the
 * palette given to it until its last bitmap goes. Counts of live images and palettes, taken before
 * and after, show both leaks and needless copies. The closing table refuses one chosen allocation
 * per operation and expects the same error with nothing left behind.
 */
#include "support/AllocationProbe.hpp"
#include "support/BmpBytes.hpp"
#include "support/ExpectRaises.hpp"
#include "support/FormFixture.hpp"

#include "BitmapImage.hpp"
#include "Graphics.hpp"
#include "Streams.hpp"
#include "Windows.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

using namespace TestSupport;

namespace {

// Entry i is the gray of level i, so entries differ from each other. Count must not pass 256,
// where the cast to BYTE would start again at 0.
LOGPALETTE Ramp(WORD Count)
{
    LOGPALETTE description;
    description.palVersion = PaletteVersion;
    description.palNumEntries = Count;
    for (UINT i = 0; i < Count; ++i) {
        const auto level = static_cast<BYTE>(i);
        description.palPalEntry[i] = {level, level, level, 0};
    }
    return description;
}

HPALETTE NewRamp(WORD Count)
{
    const LOGPALETTE description = Ramp(Count);
    return CreatePalette(&description);
}

// Asking for zero entries with no buffer returns the size of the palette. Creation refuses an
// empty palette, so 0 can only mean that the handle is dead.
bool IsLive(HPALETTE Palette)
{
    return GetPaletteEntries(Palette, 0, 0, nullptr) != 0;
}

// A 4x3 8-bit bitmap whose pixel bytes all differ.
std::unique_ptr<TBitmap> SmallBitmap()
{
    // The bytes are 0 to 3, 10 to 13 and 20 to 23, so a byte taken from the wrong row or column
    // shows up at once.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetWidth(4);
    bitmap->SetHeight(3);
    bitmap->SetPixelFormat(pf8bit);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            bitmap->ScanLine(row)[column] = static_cast<BYTE>(10 * row + column);
    return bitmap;
}

} // namespace

TEST(Palette, CreateAcceptsOnlyVersion300WithOneTo256Entries)
{
    const struct
    {
        WORD Version;
        WORD Count;
        bool Created;
    } cases[] = {
        {0x300, 1, true},    {0x300, 256, true}, {0x300, 0, false},
        {0x300, 257, false}, {0x200, 16, false}, {0x301, 16, false},
    };
    const std::size_t before = Diagnostics::LivePaletteCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.Version << ", " << c.Count);
        // The description is built with 16 entries and its count overwritten afterwards, so the
        // 257 case never makes Ramp write past its range.
        LOGPALETTE description = Ramp(16);
        description.palVersion = c.Version;
        description.palNumEntries = c.Count;
        // The guard deletes the handle at the end of each round, which is what lets the live count
        // return to its start after the loop.
        TPaletteGuard palette(CreatePalette(&description));
        EXPECT_EQ(palette.get() != nullptr, c.Created);
        if (c.Created) {
            EXPECT_EQ(GetPaletteEntries(palette.get(), 0, 0, nullptr), c.Count);
        }
    }
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
    EXPECT_EQ(Diagnostics::LivePaletteCount(), before);
}

TEST(Palette, EntriesMoveOnlyWithinTheirRange)
{
    TPaletteGuard palette(NewRamp(16));
    // Seventeen entries, one more than the palette has, so that the request for 17 is backed by
    // real memory and is refused for its range alone.
    const std::array<PALETTEENTRY, 17> red = [] {
        std::array<PALETTEENTRY, 17> entries{};
        entries.fill({200, 1, 2, 0});
        return entries;
    }();
    const struct
    {
        UINT Start;
        UINT Count;
        UINT Moved;
    } ranges[] = {
        {0, 16, 16}, {15, 1, 1}, {15, 2, 0}, {16, 1, 0}, {0, 17, 0}, {0xFFFFFFFF, 2, 0},
    };
    for (const auto& range : ranges) {
        SCOPED_TRACE(testing::Message() << range.Start << "+" << range.Count);
        EXPECT_EQ(SetPaletteEntries(palette.get(), range.Start, range.Count, red.data()),
                  range.Moved);
        std::array<PALETTEENTRY, 17> back{};
        EXPECT_EQ(GetPaletteEntries(palette.get(), range.Start, range.Count, back.data()),
                  range.Moved);
    }

    const PALETTEENTRY gray{7, 7, 7, 0};
    // The first row above made the whole palette red, so reading entries 2 to 4 shows that writing
    // entry 3 left both neighbours alone.
    ASSERT_EQ(SetPaletteEntries(palette.get(), 3, 1, &gray), 1u);
    std::array<PALETTEENTRY, 3> around{};
    ASSERT_EQ(GetPaletteEntries(palette.get(), 2, 3, around.data()), 3u);
    EXPECT_EQ(around[0], red[0]);
    EXPECT_EQ(around[1], gray);
    EXPECT_EQ(around[2], red[0]);
    EXPECT_EQ(SetPaletteEntries(palette.get(), 0, 1, nullptr), 0u);
}

TEST(Palette, DeletedOrUnknownHandlesFailEveryCall)
{
    const std::size_t before = Diagnostics::LivePaletteCount();
    HPALETTE palette = NewRamp(4);
    EXPECT_EQ(Diagnostics::LivePaletteCount(), before + 1);
    EXPECT_EQ(DeleteObject(palette), TRUE);
    EXPECT_EQ(DeleteObject(palette), FALSE);
    EXPECT_EQ(Diagnostics::LivePaletteCount(), before);

    const PALETTEENTRY entry{1, 2, 3, 0};
    PALETTEENTRY back{};
    // Three kinds of dead handle: one already deleted, null, and a value no creation returned. No
    // palette is made between the deletion and this loop, so the deleted handle cannot have come
    // back to life.
    for (HPALETTE handle :
         {palette, static_cast<HPALETTE>(nullptr), reinterpret_cast<HPALETTE>(8)}) {
        EXPECT_EQ(SetPaletteEntries(handle, 0, 1, &entry), 0u);
        EXPECT_EQ(GetPaletteEntries(handle, 0, 1, &back), 0u);
        EXPECT_EQ(GetPaletteEntries(handle, 0, 0, nullptr), 0u);
    }
    EXPECT_EQ(DeleteObject(nullptr), FALSE);

    // A guard deletes what it still holds, and nothing once it has released it.
    HPALETTE kept = nullptr;
    {
        TPaletteGuard released(NewRamp(4));
        TPaletteGuard dropped(NewRamp(4));
        kept = released.release();
    }
    // Two palettes were made in the block and one was released, so exactly one is left, and the
    // caller now has to delete it.
    EXPECT_EQ(Diagnostics::LivePaletteCount(), before + 1);
    EXPECT_EQ(DeleteObject(kept), TRUE);
}

TEST(Bitmap, ScanLineOutsideTheRowsIsRefused)
{
    auto bitmap = SmallBitmap();
    TBitmap empty;
    // Row 3 is the first past the end, and an empty bitmap has not even row 0. With rows of 4
    // bytes, row 1 << 30 lies at offset 2^32, which is 0 in 32 bits, so the row number itself has
    // to be checked.
    for (auto [target, row] : {std::pair{bitmap.get(), -1}, std::pair{bitmap.get(), 3},
                               std::pair{bitmap.get(), 1 << 30}, std::pair{&empty, 0}}) {
        SCOPED_TRACE(row);
        ExpectRaises<EInvalidGraphicOperation>(
            [target = target, row = row] { target->ScanLine(row); },
            "Scan line index out of range");
    }
    EXPECT_NO_THROW(bitmap->ScanLine(2));
}

// Writing a row of one bitmap never shows through another that shares its image, whichever
// of the two writes.
TEST(Bitmap, AssignSharesAndWritingARowCopiesFirst)
{
    const std::size_t imagesBefore = Diagnostics::LiveBitmapImageCount();
    auto original = SmallBitmap();

    // The copy dies at the end of each round and takes its image along, so the second round again
    // starts from a single image.
    for (bool copyWrites : {true, false}) {
        SCOPED_TRACE(copyWrites ? "the copy writes" : "the original writes");
        TBitmap copy;
        copy.Assign(original.get());
        EXPECT_TRUE(copy.SharesImageWith(*original));
        EXPECT_TRUE(original->SharesImageWith(copy));
        EXPECT_EQ(Diagnostics::LiveBitmapImageCount(), imagesBefore + 1) << "no pixel copy";

        TBitmap& writer = copyWrites ? copy : *original;
        TBitmap& other = copyWrites ? *original : copy;
        // Saved before the write, because the comparison below has to show that the bitmap which
        // did not write kept its bytes.
        const Bytes otherBefore = SavedBytes(other);
        writer.ScanLine(1)[2] = 0xEE;
        EXPECT_FALSE(copy.SharesImageWith(*original));
        EXPECT_EQ(Diagnostics::LiveBitmapImageCount(), imagesBefore + 2);
        EXPECT_EQ(SavedBytes(other), otherBefore);
        EXPECT_EQ(writer.ScanLine(1)[2], 0xEE);
        EXPECT_EQ(writer.ScanLine(1)[1], other.ScanLine(1)[1]) << "the copy starts equal";
    }
    original.reset();
    EXPECT_EQ(Diagnostics::LiveBitmapImageCount(), imagesBefore);

    TBitmap empty;
    EXPECT_FALSE(empty.SharesImageWith(empty)) << "no image, nothing shared";
}

TEST(Bitmap, SetPaletteHandsTheHandleToTheImageUntilItsLastBitmapGoes)
{
    const std::size_t before = Diagnostics::LivePaletteCount();
    HPALETTE palette = NewRamp(256);
    auto first = SmallBitmap();
    // From here the image owns the handle: it is stored as it is, without a duplicate, and the
    // test must not delete it.
    first->SetPalette(palette);
    EXPECT_EQ(first->Palette(), palette);
    EXPECT_EQ(Diagnostics::LivePaletteCount(), before + 1);

    auto second = std::make_unique<TBitmap>();
    second->Assign(first.get());
    EXPECT_EQ(second->Palette(), palette);

    // Copy on write copies the palette with the pixels: two images, two handles.
    second->ScanLine(0)[0] = 99;
    // The writer leaves with a palette of its own while the first bitmap keeps the original
    // handle, so either side can go without taking the other's palette.
    EXPECT_NE(second->Palette(), palette);
    EXPECT_TRUE(IsLive(second->Palette()));
    EXPECT_EQ(Diagnostics::LivePaletteCount(), before + 2);

    auto third = std::make_unique<TBitmap>();
    // The third bitmap shares the first one's image, so the palette must outlive the first bitmap
    // and go with the third.
    third->Assign(first.get());
    first.reset();
    EXPECT_TRUE(IsLive(palette)) << "still held through the third bitmap";
    third.reset();
    EXPECT_FALSE(IsLive(palette));
    second.reset();
    EXPECT_EQ(Diagnostics::LivePaletteCount(), before);
}

TEST(Bitmap, SetPaletteReplacesAndDeletesThePreviousPalette)
{
    const std::size_t before = Diagnostics::LivePaletteCount();
    auto bitmap = SmallBitmap();
    HPALETTE first = NewRamp(16);
    HPALETTE second = NewRamp(256);
    bitmap->SetPalette(first);
    bitmap->SetPalette(second);
    EXPECT_FALSE(IsLive(first));
    EXPECT_EQ(bitmap->Palette(), second);

    // Handing a bitmap the palette it already holds changes nothing, shared or not.
    bitmap->SetPalette(bitmap->Palette());
    EXPECT_EQ(bitmap->Palette(), second);
    EXPECT_TRUE(IsLive(second));
    auto sharing = std::make_unique<TBitmap>();
    sharing->Assign(bitmap.get());
    sharing->SetPalette(sharing->Palette());
    EXPECT_TRUE(IsLive(bitmap->Palette()));
    EXPECT_TRUE(IsLive(sharing->Palette()));

    bitmap.reset();
    // Whether or not the call above split the shared image, the remaining bitmap must still have a
    // live palette once the other is gone.
    EXPECT_TRUE(IsLive(sharing->Palette()));
    sharing.reset();
    EXPECT_EQ(Diagnostics::LivePaletteCount(), before);
}

// A handle the bitmap cannot read is refused before anything changes hands: the bitmap keeps
// its own palette and the caller keeps whatever it passed.
TEST(Bitmap, SetPaletteWithAnUnreadableHandleIsOutOfResources)
{
    auto bitmap = SmallBitmap();
    HPALETTE owned = NewRamp(16);
    bitmap->SetPalette(owned);
    HPALETTE deleted = NewRamp(4);
    DeleteObject(deleted);
    TBitmap empty;
    // Counted after the deletion, so the number covers the owned palette but not the dead one, and
    // must not move during the loop.
    const std::size_t before = Diagnostics::LivePaletteCount();
    const Bytes bytesBefore = SavedBytes(*bitmap);

    for (HPALETTE handle :
         {static_cast<HPALETTE>(nullptr), deleted, reinterpret_cast<HPALETTE>(8)}) {
        SCOPED_TRACE(handle);
        ExpectRaises<EOutOfResources>([&] { bitmap->SetPalette(handle); },
                                      "Out of system resources");
        ExpectRaises<EOutOfResources>([&] { empty.SetPalette(handle); }, "Out of system resources");
        EXPECT_EQ(bitmap->Palette(), owned);
        EXPECT_TRUE(IsLive(owned));
        // The refusal has to come before an image is made to hold the palette, or the empty bitmap
        // would no longer be empty.
        EXPECT_TRUE(empty.Empty());
        EXPECT_EQ(empty.Palette(), nullptr);
    }
    EXPECT_EQ(SavedBytes(*bitmap), bytesBefore);
    EXPECT_EQ(Diagnostics::LivePaletteCount(), before);
}

TEST(Picture, AssignFromABitmapSharesItsImageWithOneChangeNotice)
{
    auto source = SmallBitmap();
    TPicture picture;
    int notices = 0;
    picture.OnChange = [&](TObject*) { ++notices; };

    picture.Assign(source.get());
    // One assignment is one notice, even though the picture also has to set up a bitmap of its own
    // for it.
    EXPECT_EQ(notices, 1);
    auto* held = dynamic_cast<TBitmap*>(picture.Graphic());
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, source.get()) << "the picture holds a bitmap of its own";
    EXPECT_TRUE(held->SharesImageWith(*source));
    EXPECT_EQ(picture.Bitmap(), held);

    // Changes to the held bitmap reach the picture's owner.
    held->SetPixelFormat(pf24bit);
    EXPECT_EQ(notices, 2);

    TFont font;
    ExpectRaises<EConvertError>([&] { picture.Assign(&font); }, "Cannot assign");
    // The failed assignment leaves the earlier graphic in place, as the same object.
    EXPECT_EQ(picture.Graphic(), held);
}

TEST(Picture, EmptyPictureGivesAnEmptyBitmap)
{
    TPicture picture;
    EXPECT_EQ(picture.Graphic(), nullptr);
    // Asking for the bitmap of an empty picture creates one and keeps it, so the second call below
    // returns the same object.
    TBitmap* bitmap = picture.Bitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->Empty());
    EXPECT_EQ(picture.Bitmap(), bitmap);

    // A stored payload of size zero is an empty bitmap, not an error.
    Bytes payload = PicturePayload({});
    TMemoryStream stream(payload);
    picture.ReadData(stream);
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
    EXPECT_TRUE(picture.Graphic()->Empty());
}

// Memory the layer asks for and cannot get is EOutOfMemory, whichever operation asked. Each row
// refuses the first request at least as large as what its operation is there to get, once the
// objects it works on exist.
TEST(GraphicsMemory, ARefusedRequestIsOutOfMemory)
{
    constexpr int Side = 1000;
    // One byte per pixel and 1000 pixels per row, already a multiple of 4, make 1,000,000 bytes
    // without padding.
    constexpr std::size_t Pixels8 = std::size_t{Side} * Side;
    const auto bigBitmap = [] {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetPixelFormat(pf8bit);
        bitmap->SetWidth(Side);
        bitmap->SetHeight(Side);
        return bitmap;
    };
    const struct
    {
        const char* Operation;
        std::function<void()> Run;
    } rows[] = {
        {"creating a bitmap object",
         [] {
             // The threshold is the size of the object itself, so the refusal hits its creation
             // and not a later request for pixels.
             FailNextAllocationOfAtLeast(sizeof(TBitmap));
             auto bitmap = std::make_unique<TBitmap>();
         }},
        {"giving a bitmap its rows",
         [] {
             TBitmap bitmap;
             bitmap.SetPixelFormat(pf8bit);
             bitmap.SetWidth(Side);
             // Armed between width and height: without a height there are no rows to store, so the
             // request for pixels comes with SetHeight.
             FailNextAllocationOfAtLeast(Pixels8);
             bitmap.SetHeight(Side);
         }},
        {"writing a row of a shared image",
         [&] {
             const auto original = bigBitmap();
             TBitmap copy;
             copy.Assign(original.get());
             // Assign only shares, so the full-size request comes with ScanLine, which needs an
             // image of its own before it can hand out a row to write.
             FailNextAllocationOfAtLeast(Pixels8);
             copy.ScanLine(0);
         }},
        {"reading a picture payload",
         [] {
             const Bytes file = AsymmetricSource();
             TMemoryStream stream(PicturePayload(file));
             TPicture picture;
             // Armed after the stream and the picture exist, since building the stream could
             // otherwise use up the refusal before ReadData runs.
             FailNextAllocationOfAtLeast(file.size());
             picture.ReadData(stream);
         }},
        {"creating a palette",
         [] {
             const LOGPALETTE ramp = Ramp(256);
             FailNextAllocationOfAtLeast(256 * sizeof(PALETTEENTRY));
             CreatePalette(&ramp);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Operation);
        const std::size_t images = Diagnostics::LiveBitmapImageCount();
        const std::size_t palettes = Diagnostics::LivePaletteCount();
        ExpectRaises<EOutOfMemory>(row.Run, "Out of memory");
        // Proves that the error came from the planned refusal and not from some other cause.
        EXPECT_TRUE(AllocationWasRefused());
        // A size of 0 disarms the probe, so a refusal that was never used cannot strike the next
        // row.
        FailNextAllocationOfAtLeast(0);
        // Whatever the operation had made before it failed must be gone once the exception has
        // left it, the bitmaps it was working on included.
        EXPECT_EQ(Diagnostics::LiveBitmapImageCount(), images);
        EXPECT_EQ(Diagnostics::LivePaletteCount(), palettes);
    }
}
